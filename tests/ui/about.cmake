# The About window on its own.
add_executable(tst_about tst_about.cpp)
target_link_libraries(tst_about PRIVATE tarvik_ui Qt6::Test)
add_test(NAME tst_about COMMAND tst_about)
set_tests_properties(tst_about PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

# The About window and the help command, run from the main window.
add_executable(tst_about_window tst_about_window.cpp ${PROJECT_SOURCE_DIR}/tests/platform/DesktopRecorder.h)
target_include_directories(tst_about_window PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(tst_about_window PRIVATE tarvik_ui Qt6::Test)
add_test(NAME tst_about_window COMMAND tst_about_window)
set_tests_properties(tst_about_window PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
