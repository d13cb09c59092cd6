add_executable(bench_evaluation ${CMAKE_CURRENT_LIST_DIR}/bench_evaluation.cpp)
target_link_libraries(bench_evaluation PRIVATE evaluation benchmark::benchmark_main)
