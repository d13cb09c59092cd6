# What screen readers are told of both windows and of the message boxes.
add_executable(tst_accessibility tst_accessibility.cpp)
target_include_directories(tst_accessibility PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform)
target_link_libraries(tst_accessibility PRIVATE tarvik_ui Qt6::Test)
add_test(NAME tst_accessibility COMMAND tst_accessibility)
set_tests_properties(tst_accessibility PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
