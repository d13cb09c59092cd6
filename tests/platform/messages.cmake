# Qt's messages kept off the terminal, each case in a child process of its own.
add_executable(tst_messages tst_messages.cpp)
target_link_libraries(tst_messages PRIVATE platform Qt6::Test)
add_test(NAME tst_messages COMMAND tst_messages)
set_tests_properties(tst_messages PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
