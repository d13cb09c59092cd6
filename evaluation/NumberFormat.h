#pragma once

#include <string>
#include <string_view>

// The general number format: at most 15 significant digits, trailing zeros
// dropped, positional notation while the decimal point lies within 3 places
// before the first digit and 15 places after it, otherwise "dE±x" with no plus
// sign; no digit grouping. Zero, also negative zero, is "0"; NaN and the
// infinities are "NAN", "INF" and "-INF". decimalSeparator is inserted as it
// is.
//
// The digits are the value rounded to nearest: a sixteenth digit of 5 or more
// rounds up, except that a value lying exactly half-way between two 15-digit
// numbers goes to the one with an even last digit (std::to_chars does so).
// No resistance lies half-way (NumberFormat.cpp says why).
std::string formatGeneral(double value, std::string_view decimalSeparator = ".");
