add_executable(tst_document tst_document.cpp DesktopRecorder.h)
target_link_libraries(tst_document PRIVATE platform Qt6::Test)
add_test(NAME tst_document COMMAND tst_document)
set_tests_properties(tst_document PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
