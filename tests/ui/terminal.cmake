# The program on an X11 desktop of the test's own prints nothing on the
# terminal, and Help opens nothing once the working folder is gone.
add_test(NAME ui.quiet_terminal
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/quiet_terminal.sh $<TARGET_FILE:Tarvik> ${CMAKE_CURRENT_BINARY_DIR}/quiet_terminal)
