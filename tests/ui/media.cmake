# The music as the main window runs it, rendered into memory.
add_executable(tst_music_window tst_music_window.cpp)
target_include_directories(tst_music_window PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(tst_music_window PRIVATE tarvik_ui Qt6::Test)
add_test(NAME tst_music_window COMMAND tst_music_window)
set_tests_properties(tst_music_window PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

# The tune through a real sound server: the script starts PulseAudio with a
# null sink on a private runtime folder and stops it afterwards; the program
# finds "muza.mid" in the working folder, the build tree.
add_executable(tst_music_pulse tst_music_pulse.cpp)
target_include_directories(tst_music_pulse PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(tst_music_pulse PRIVATE tarvik_ui Qt6::Test)
add_dependencies(tst_music_pulse tune)
add_test(NAME tst_music_pulse
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/music_pulse.sh $<TARGET_FILE:tst_music_pulse>
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
set_tests_properties(tst_music_pulse PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
