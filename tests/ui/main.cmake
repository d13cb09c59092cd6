add_executable(tst_main_window tst_main_window.cpp)
target_include_directories(tst_main_window PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(tst_main_window PRIVATE tarvik_ui Qt6::Test)
add_test(NAME tst_main_window COMMAND tst_main_window)
set_tests_properties(tst_main_window PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

# The program's own start-up, with its main thread held up on its way into
# QApplication's constructor.
add_library(delay_application MODULE delay_application.cpp)
target_link_libraries(delay_application PRIVATE ${CMAKE_DL_LIBS})
add_test(NAME startup_with_a_slow_main_thread
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/startup_delay.sh $<TARGET_FILE:Tarvik> $<TARGET_FILE:delay_application>
            ${TARVIK_TUNE})
set_tests_properties(startup_with_a_slow_main_thread PROPERTIES TIMEOUT 300)
