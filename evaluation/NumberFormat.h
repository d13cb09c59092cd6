#pragma once

#include <string>
#include <string_view>

// The general number format: at most 15 significant digits (a sixteenth digit
// of 5 or more rounds up), trailing zeros dropped, positional notation while
// the decimal point lies within 3 places before the first digit and 15 places
// after it, otherwise "dE±x" with no plus sign; no digit grouping. Zero, also
// negative zero, is "0". decimalSeparator is inserted as it is.
std::string FormatGeneral(long double value, std::string_view decimalSeparator = ".");

// The same text, appended to `text`: nothing is allocated once `text` has
// room for it (at most 26 bytes and the separator).
void AppendGeneral(std::string& text, long double value, std::string_view decimalSeparator = ".");

// The two ways the format is worked out, open to the tests that hold them
// equal. The exact one goes through every decimal digit of the binary value
// and so is right for any value, but slow. The fast one rounds in 128-bit
// integer arithmetic and takes only 2^-14 <= |value| < 2^64, which holds
// every resistance; elsewhere it appends nothing and returns false.
std::string FormatGeneralExact(long double value, std::string_view decimalSeparator = ".");
bool AppendGeneralFast(std::string& text, long double value, std::string_view decimalSeparator = ".");
