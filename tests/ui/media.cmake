# The music as the main window runs it, rendered into memory.
add_executable(tst_music_window tst_music_window.cpp)
target_include_directories(tst_music_window PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(tst_music_window PRIVATE tarvik_ui Qt6::Test)
add_test(NAME tst_music_window COMMAND tst_music_window)
set_tests_properties(tst_music_window PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
