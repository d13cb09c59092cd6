# Probes for bench/media_open.sh: what opening the tune adds to start-up.
add_executable(media_open_probe ${CMAKE_CURRENT_LIST_DIR}/media_open_probe.cpp)
target_link_libraries(media_open_probe PRIVATE tarvik_ui)
add_dependencies(media_open_probe tune)
