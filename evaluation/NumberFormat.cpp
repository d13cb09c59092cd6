#include "evaluation/NumberFormat.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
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

namespace {

constexpr int kSignificantDigits = 15;

char* put(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

char* putZeros(char* out, int count)
{
    std::memset(out, '0', static_cast<std::size_t>(count));
    return out + count;
}

// The digits d1d2d3... (no trailing zero) laid out for |value| =
// 0.d1d2d3... x 10^pointPosition.
char* writeLayout(char* out, std::string_view digits, int pointPosition, std::string_view separator)
{
    const auto count = static_cast<int>(digits.size());
    const int x = pointPosition;
    if (x >= 1 && x <= kSignificantDigits) {
        if (count <= x)
            return putZeros(put(out, digits), x - count);
        out = put(put(out, digits.substr(0, static_cast<std::size_t>(x))), separator);
        return put(out, digits.substr(static_cast<std::size_t>(x)));
    }
    if (x >= -3 && x <= 0) {
        *out++ = '0';
        return put(putZeros(put(out, separator), -x), digits);
    }
    *out++ = digits[0];
    if (count > 1)
        out = put(put(out, separator), digits.substr(1));
    *out++ = 'E';
    return std::to_chars(out, out + 6, x - 1).ptr;
}

}  // namespace

char* writeGeneral(char* out, double value, std::string_view decimalSeparator)
{
    if (value == 0) {
        *out = '0';
        return out + 1;
    }
    if (std::isnan(value))
        return put(out, "NAN");
    if (std::isinf(value))
        return put(out, value < 0 ? "-INF" : "INF");

    // "d.dddddddddddddde±x": the first digit, the point, 14 more, the exponent.
    std::array<char, 32> scientific;
    const char* const end = std::to_chars(scientific.data(), scientific.data() + scientific.size(),
                                          std::fabs(value), std::chars_format::scientific,
                                          kSignificantDigits - 1).ptr;
    std::array<char, kSignificantDigits> digits;
    digits[0] = scientific[0];
    std::memcpy(&digits[1], &scientific[2], kSignificantDigits - 1);
    std::size_t count = kSignificantDigits;
    while (count > 1 && digits[count - 1] == '0')
        --count;

    const char* sign = &scientific[kSignificantDigits + 2];
    int exponent = 0;
    std::from_chars(sign + 1, end, exponent);
    if (*sign == '-')
        exponent = -exponent;

    if (value < 0)
        *out++ = '-';
    return writeLayout(out, {digits.data(), count}, exponent + 1, decimalSeparator);
}

std::string formatGeneral(double value, std::string_view decimalSeparator)
{
    std::string text(kLongestGeneralText + decimalSeparator.size(), '\0');
    text.resize(static_cast<std::size_t>(writeGeneral(text.data(), value, decimalSeparator) - text.data()));
    return text;
}
