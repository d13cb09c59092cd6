# The sanitizer build's leak suppressions, tests/lsan.supp, built into every
# program of the build: LeakSanitizer asks a program for its own suppressions
# through __lsan_default_suppressions(), so that no run (ctest, a test script,
# a program started by hand) depends on LSAN_OPTIONS being set. The table of
# suppressions used is not printed at each exit (LSAN_OPTIONS=
# print_suppressions=1 brings it back): a clean run prints nothing.
set(_suppressions_file ${PROJECT_SOURCE_DIR}/tests/lsan.supp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_suppressions_file})
file(STRINGS ${_suppressions_file} _lines)
set(_suppressions "")
foreach(_line IN LISTS _lines)
    string(STRIP "${_line}" _line)
    if(_line STREQUAL "" OR _line MATCHES "^#")
        continue()
    endif()
    string(REPLACE "\\" "\\\\" _line "${_line}")
    string(REPLACE "\"" "\\\"" _line "${_line}")
    string(APPEND _suppressions "    \"${_line}\\n\"\n")
endforeach()
if(_suppressions STREQUAL "")
    set(_suppressions "    \"\"\n")
endif()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/lsan_suppressions.cpp CONTENT [[
// Made by cmake/LeakSuppressions.cmake from tests/lsan.supp.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_options();

extern "C" const char* __lsan_default_suppressions()
{
    return
@_suppressions@        ;
}

extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
]] @ONLY)
add_library(tarvik_lsan_suppressions OBJECT ${CMAKE_BINARY_DIR}/lsan_suppressions.cpp)
link_libraries(tarvik_lsan_suppressions)
