#pragma once

#include <optional>

// What the program does with its command line before any window: "--help"
// prints a short usage and "--version" the version, on standard output;
// with no display to connect to, one line on standard error says so. Then
// the exit status is returned (0 for the first two, 1 for the last); else
// nothing, and the program starts. Other arguments are ignored.
std::optional<int> answerCommandLine(int argc, char** argv);
