#include "evaluation/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

// std::to_chars rounds the binary value to nearest and, at an exact tie,
// to even, where the format wants a sixteenth digit of 5 to round up. The two
// differ only for a value whose exact decimal expansion ends in that 5, and no
// resistance has one. A resistance is N x M, N a whole number of at most four
// digits, M a power of ten from 1 to 10^7, or 0.1 or 0.01 (or M = 0, which is
// written as 0). With M >= 1 the product is a whole number below 2^53, so it
// is exact: four digits, then zeros. With 0.1 or 0.01 it is the decimal
// T = N / 10 or N / 100 after two roundings, of M and of the product, each of
// at most 2^-53 of the value, so within 2.3e-16 |T| of T. T, four digits,
// lies on the grid of 15-digit numbers around it, whose steps of
// 10^(X - 15) are more than 10^-15 of the value (|value| < 10^X); a value
// half-way between two of them lies half a step, more than 5e-16 of itself,
// from every one, T included. So no resistance is half-way, and each rounds
// to T's digits, as the product in any wider type does.
// (tests/evaluation/tst_numberformat.cpp checks it for every N of up to
// four digits with every factor.)

std::string formatGeneral(double value, std::string_view decimalSeparator)
{
    if (value == 0)
        return "0";
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";

    // "%.15g" has the layout already: the exponent form at the same places,
    // no trailing zeros. Left to do: "E-5" for "e-05", "E20" for "e+20", and
    // the separator.
    char buffer[32];
    const char* const end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15).ptr;
    const char* const e = std::find<const char*>(buffer, end, 'e');
    const char* const point = std::find<const char*>(buffer, e, '.');
    std::string text(static_cast<const char*>(buffer), point);
    if (point != e)
        text.append(decimalSeparator).append(point + 1, e);
    if (e != end) {
        // "e", the sign, at least two digits; the exponent is never 0 here.
        text.append(e[1] == '-' ? "E-" : "E");
        text.append(std::find_if(e + 2, end, [](char digit) { return digit != '0'; }), end);
    }
    return text;
}
