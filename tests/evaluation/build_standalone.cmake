# Builds the evaluation's sources with a driver, using the compiler alone, runs
# the driver and compares what it prints.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(GLOB sources ${ROOT_DIR}/evaluation/*.cpp)
execute_process(
    COMMAND ${CXX} -std=c++20 -Wall -Wextra -Wpedantic -Werror -I ${ROOT_DIR} ${sources} ${DRIVER}
            -o ${WORK_DIR}/driver
    RESULT_VARIABLE result
    ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the evaluation does not build on its own:\n${errors}")
endif()
execute_process(COMMAND ${WORK_DIR}/driver OUTPUT_VARIABLE printed RESULT_VARIABLE result)
string(REPEAT " " 43 pad43)
string(REPEAT " " 34 pad34)
string(REPEAT " " 35 pad35)
set(expected "clear
line:Opór-${pad43}4,7 ohm
line:Tolerancja-${pad34}+/- 20%
clear
notice:Zły kolor paska 3
line:Opór-${pad43}
line:Tolerancja-${pad35}+/- 5%
")
if(NOT result EQUAL 0 OR NOT printed STREQUAL expected)
    message(FATAL_ERROR "the driver printed:\n${printed}\nexpected:\n${expected}")
endif()
