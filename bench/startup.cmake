# The yardsticks that bench/startup.sh measures Tarvik against: a bare main
# window, and one with six editable combo boxes and a menu.
add_executable(bare_window ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp)
target_link_libraries(bare_window PRIVATE Qt6::Widgets)
add_executable(combos_window ${CMAKE_CURRENT_LIST_DIR}/combos_window.cpp)
target_link_libraries(combos_window PRIVATE Qt6::Widgets)
