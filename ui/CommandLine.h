#pragma once

#include <optional>

// What the program does with its command line before any window: "--help"
// prints a short usage and "--version" the version, on standard output;
// with no display to connect to, one line on standard error says so. Then
// the exit status is returned (0 for the first two, 1 for the last); else
// nothing, and the program starts. Other arguments are ignored.
//
// From then on, a display that goes away (while Qt connects to it, or
// later) ends the program with the same kind of line and status 1.
std::optional<int> answerCommandLine(int argc, char** argv);
