# The program as a native Wayland client, inside a Weston that the test
# starts on a display of its own.
add_executable(tst_wayland tst_wayland.cpp ${PROJECT_SOURCE_DIR}/tests/platform/DesktopRecorder.h)
target_include_directories(tst_wayland PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(tst_wayland PRIVATE tarvik_ui Qt6::Test)
add_test(NAME tst_wayland
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wayland.sh $<TARGET_FILE:tst_wayland> ${CMAKE_CURRENT_BINARY_DIR}/wayland)
