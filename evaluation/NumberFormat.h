#pragma once

#include <string>
#include <string_view>

// The general number format: at most 15 significant digits (a sixteenth digit
// of 5 or more rounds up), trailing zeros dropped, positional notation while
// the decimal point lies within 3 places before the first digit and 15 places
// after it, otherwise "dE±x" with no plus sign; no digit grouping. Zero, also
// negative zero, is "0". decimalSeparator is inserted as it is.
std::string FormatGeneral(long double value, std::string_view decimalSeparator = ".");
