# The About window on its own.
add_executable(tst_about tst_about.cpp)
target_link_libraries(tst_about PRIVATE tarvik_ui Qt6::Test)
add_test(NAME tst_about COMMAND tst_about)
set_tests_properties(tst_about PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
