#include "NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int significantDigits = 15;

// Decimal digits of |value| (no leading zeros) and the exponent of the first
// digit, so that |value| = 0.d1d2d3... x 10^pointPosition.
struct Decimal {
    std::string digits;
    int pointPosition = 0;
};

// The first `count` significant digits of |value|, exactly as in its binary
// value: truncated, not rounded.
Decimal exactDigits(long double value, int count)
{
    // printf rounds at the last digit it prints, so print every digit the
    // value has: with |value| = f * 2^k (f in [0.5, 1), 64 bits of mantissa)
    // there are about k * log10(2) digits before the point and at most 64 - k
    // after it. That is a few dozen digits for the values a resistor can
    // have, and never more than about 11 500.
    int exponent2 = 0;
    std::frexp(value, &exponent2);
    const int mantissaBits = std::numeric_limits<long double>::digits;
    const int digitsBeforePoint = static_cast<int>(std::ceil(exponent2 * std::log10(2.0))) + 2;
    const int digitsAfterPoint = std::max(0, mantissaBits - exponent2);
    const int precision = std::max(count, digitsBeforePoint + digitsAfterPoint);

    std::vector<char> buffer(static_cast<std::size_t>(precision) + 32);
    const int length = std::snprintf(buffer.data(), buffer.size(), "%.*Le", precision - 1,
                                     std::fabs(value));
    const std::string_view text(buffer.data(), static_cast<std::size_t>(length));
    // "d.ddd...e±x"
    const auto ePos = text.find('e');
    std::string digits(1, text[0]);
    digits.append(text.substr(2, static_cast<std::size_t>(count - 1)));
    const int exponent10 = std::stoi(std::string(text.substr(ePos + 1)));
    return {digits, exponent10 + 1};
}

// Rounds to 15 digits, half up, and drops the trailing zeros.
Decimal roundedDigits(long double value)
{
    Decimal exact = exactDigits(value, significantDigits + 1);
    std::string digits = exact.digits.substr(0, significantDigits);
    int pointPosition = exact.pointPosition;
    if (exact.digits[significantDigits] >= '5') {
        int i = significantDigits - 1;
        while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
            digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++digits[static_cast<std::size_t>(i)];
        } else {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++pointPosition;
        }
    }
    digits.erase(digits.find_last_not_of('0') + 1);
    return {digits, pointPosition};
}

}  // namespace

std::string FormatGeneral(long double value, std::string_view decimalSeparator)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (value == 0)
        return "0";

    const Decimal decimal = roundedDigits(value);
    const std::string& digits = decimal.digits;
    const int x = decimal.pointPosition;

    std::string text = std::signbit(value) ? "-" : "";
    if (x >= 1 && x <= significantDigits) {
        const auto whole = static_cast<std::size_t>(x);
        if (digits.size() <= whole) {
            text += digits;
            text.append(whole - digits.size(), '0');
        } else {
            text += digits.substr(0, whole);
            text += decimalSeparator;
            text += digits.substr(whole);
        }
    } else if (x >= -3 && x <= 0) {
        text += '0';
        text += decimalSeparator;
        text.append(static_cast<std::size_t>(-x), '0');
        text += digits;
    } else {
        text += digits[0];
        if (digits.size() > 1) {
            text += decimalSeparator;
            text += digits.substr(1);
        }
        text += 'E';
        text += std::to_string(x - 1);
    }
    return text;
}
