# The evaluation over every selection, beside snprintf writing as many numbers
# (the program prints the ratio of the two itself, hence its own main).
add_executable(bench_evaluation ${CMAKE_CURRENT_LIST_DIR}/bench_evaluation.cpp)
target_link_libraries(bench_evaluation PRIVATE evaluation benchmark::benchmark)
