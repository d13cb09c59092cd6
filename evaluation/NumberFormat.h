#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The general number format: at most 15 significant digits (a sixteenth digit
// of 5 or more rounds up), trailing zeros dropped, positional notation while
// the decimal point lies within 3 places before the first digit and 15 places
// after it, otherwise "dE±x" with no plus sign; no digit grouping. Zero, also
// negative zero, is "0". decimalSeparator is inserted as it is.
std::string formatGeneral(long double value, std::string_view decimalSeparator = ".");

// The longest text, not counting its separator: "-d", 14 more digits, "E-4951".
inline constexpr std::size_t kLongestGeneralText = 22;

// The same text written to `out`, which has room for kLongestGeneralText
// characters and the separator; returns the end of what was written. Nothing
// is allocated.
char* writeGeneral(char* out, long double value, std::string_view decimalSeparator = ".");

// The two ways the format is worked out, open to the tests that hold them
// equal. The exact one goes through every decimal digit of the binary value
// and so is right for any value, but slow. The fast one rounds in 128-bit
// integer arithmetic and takes only 2^-14 <= |value| < 2^64 (on x86's
// extended format), which holds every resistance; elsewhere it writes nothing
// and returns nullptr.
std::string formatGeneralExact(long double value, std::string_view decimalSeparator = ".");
char* writeGeneralFast(char* out, long double value, std::string_view decimalSeparator = ".");
