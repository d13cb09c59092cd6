#include "NumberFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

__extension__ typedef unsigned __int128 UInt128;

constexpr int significantDigits = 15;

// |value| rounded to 15 significant digits, trailing zeros dropped: the digits
// d1d2d3... and the position of the decimal point relative to the first one,
// |value| ~ 0.d1d2d3... x 10^pointPosition.
struct Decimal {
    std::array<char, significantDigits> digits{};
    int count = 0;
    int pointPosition = 0;
};

void appendLayout(std::string& text, bool negative, const Decimal& decimal, std::string_view separator)
{
    const char* digits = decimal.digits.data();
    const int count = decimal.count;
    const int x = decimal.pointPosition;
    if (negative)
        text += '-';
    if (x >= 1 && x <= significantDigits) {
        if (count <= x) {
            text.append(digits, static_cast<std::size_t>(count));
            text.append(static_cast<std::size_t>(x - count), '0');
        } else {
            text.append(digits, static_cast<std::size_t>(x));
            text += separator;
            text.append(digits + x, static_cast<std::size_t>(count - x));
        }
    } else if (x >= -3 && x <= 0) {
        text += '0';
        text += separator;
        text.append(static_cast<std::size_t>(-x), '0');
        text.append(digits, static_cast<std::size_t>(count));
    } else {
        text += digits[0];
        if (count > 1) {
            text += separator;
            text.append(digits + 1, static_cast<std::size_t>(count - 1));
        }
        text += 'E';
        char exponent[8];
        const auto end = std::to_chars(exponent, exponent + sizeof exponent, x - 1).ptr;
        text.append(exponent, end);
    }
}

// Drops the trailing zeros of a full 15-digit string.
void trimZeros(Decimal& decimal)
{
    decimal.count = significantDigits;
    while (decimal.count > 1 && decimal.digits[static_cast<std::size_t>(decimal.count - 1)] == '0')
        --decimal.count;
}

// The exact way: printf rounds at the last digit it prints, so it is asked for
// every digit the value has. With |value| = f * 2^k (f in [0.5, 1), 64 bits
// of mantissa) there are about k * log10(2) digits before the point and at
// most 64 - k after it: a few dozen for the values a resistor can have, and
// never more than about 16 500.
Decimal exactDecimal(long double magnitude)
{
    int exponent2 = 0;
    std::frexp(magnitude, &exponent2);
    const int mantissaBits = std::numeric_limits<long double>::digits;
    const int digitsBeforePoint = static_cast<int>(std::ceil(exponent2 * std::log10(2.0))) + 2;
    const int digitsAfterPoint = std::max(0, mantissaBits - exponent2);
    const int precision = std::max(significantDigits + 1, digitsBeforePoint + digitsAfterPoint);

    std::vector<char> buffer(static_cast<std::size_t>(precision) + 32);
    std::snprintf(buffer.data(), buffer.size(), "%.*Le", precision - 1, magnitude);
    // "d.ddd...e±x": the sixteenth digit decides the rounding.
    const char* text = buffer.data();
    Decimal decimal;
    decimal.digits[0] = text[0];
    for (int i = 1; i < significantDigits; ++i)
        decimal.digits[static_cast<std::size_t>(i)] = text[i + 1];
    const char sixteenth = text[significantDigits + 1];
    decimal.pointPosition = static_cast<int>(std::strtol(std::strchr(text, 'e') + 1, nullptr, 10)) + 1;

    if (sixteenth >= '5') {
        int i = significantDigits - 1;
        while (i >= 0 && decimal.digits[static_cast<std::size_t>(i)] == '9')
            decimal.digits[static_cast<std::size_t>(i--)] = '0';
        if (i >= 0) {
            ++decimal.digits[static_cast<std::size_t>(i)];
        } else {
            decimal.digits[0] = '1';
            ++decimal.pointPosition;
        }
    }
    trimZeros(decimal);
    return decimal;
}

// The fast way. |value| = m * 2^(k - 64) with a 64-bit integer m and
// 2^(k-1) <= |value| < 2^k; the rounded digits are then
// floor(m * 10^(15 - X) / 2^(64 - k) + 1/2), X the point position, which for
// k from -13 to 64 fits in 128 bits: the scale 10^(15 - X) is at most 10^19
// and the shift at most 77.
constexpr int fastLowestOctave = -13;   // |value| >= 2^-14, about 6.1e-5
constexpr int fastHighestOctave = 64;   // |value| < 2^64, about 1.8e19

constexpr UInt128 power10(int n)
{
    UInt128 power = 1;
    while (n-- > 0)
        power *= 10;
    return power;
}

constexpr std::array<std::uint64_t, 20> powersOf10 = [] {
    std::array<std::uint64_t, 20> powers{};
    for (int n = 0; n < 20; ++n)
        powers[static_cast<std::size_t>(n)] = static_cast<std::uint64_t>(power10(n));
    return powers;
}();

// Whether 2^e < 10^p, exactly.
constexpr bool powerOf2BelowPowerOf10(int e, int p)
{
    if (e >= 0 && p >= 0)
        return (UInt128(1) << e) < power10(p);
    if (e >= 0)
        return false;
    if (p >= 0)
        return true;
    return power10(-p) < (UInt128(1) << -e);
}

// For the values in [2^(k-1), 2^k): the point position X of the smallest,
// and the smallest m whose value reaches 10^X, where X is one more.
struct Octave {
    int pointPosition;
    UInt128 nextPositionFrom;
};

constexpr auto octaves = [] {
    std::array<Octave, fastHighestOctave - fastLowestOctave + 1> table{};
    for (int k = fastLowestOctave; k <= fastHighestOctave; ++k) {
        int x = -8;
        while (!powerOf2BelowPowerOf10(k - 1, x))
            ++x;
        const int shift = 64 - k;
        const UInt128 threshold = x >= 0 ? power10(x) << shift
                                         : ((UInt128(1) << shift) + power10(-x) - 1) / power10(-x);
        table[static_cast<std::size_t>(k - fastLowestOctave)] = {x, threshold};
    }
    return table;
}();

bool fastDecimal(long double magnitude, Decimal& decimal)
{
    if constexpr (std::numeric_limits<long double>::digits > 64) {
        return false;   // the mantissa would not fit in 64 bits
    } else {
        int octave = 0;
        const long double fraction = std::frexp(magnitude, &octave);
        if (octave < fastLowestOctave || octave > fastHighestOctave)
            return false;
        const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
        const int shift = 64 - octave;
        const Octave& o = octaves[static_cast<std::size_t>(octave - fastLowestOctave)];
        int point = o.pointPosition + (mantissa >= o.nextPositionFrom ? 1 : 0);
        const int scale = significantDigits - point;   // -5 to 19

        UInt128 rounded = 0;
        if (scale >= 0) {
            const UInt128 scaled = UInt128(mantissa) * powersOf10[static_cast<std::size_t>(scale)];
            rounded = shift == 0 ? scaled : (scaled + (UInt128(1) << (shift - 1))) >> shift;
        } else {
            // An even divisor, since scale < 0 means at least one factor 10.
            const UInt128 divisor = UInt128(powersOf10[static_cast<std::size_t>(-scale)]) << shift;
            rounded = (mantissa + divisor / 2) / divisor;
        }
        auto digits = static_cast<std::uint64_t>(rounded);
        if (digits == powersOf10[significantDigits]) {   // 9.99...95 and up: one digit more
            digits = powersOf10[significantDigits - 1];
            ++point;
        }
        for (int i = significantDigits - 1; i >= 0; --i) {
            decimal.digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + digits % 10);
            digits /= 10;
        }
        decimal.pointPosition = point;
        trimZeros(decimal);
        return true;
    }
}

// NaN, infinities and zero, which neither way takes.
bool appendSpecial(std::string& text, long double value)
{
    if (std::isnan(value))
        text += "NAN";
    else if (std::isinf(value))
        text += value < 0 ? "-INF" : "INF";
    else if (value == 0)
        text += '0';
    else
        return false;
    return true;
}

}  // namespace

void AppendGeneral(std::string& text, long double value, std::string_view decimalSeparator)
{
    if (appendSpecial(text, value))
        return;
    Decimal decimal;
    const long double magnitude = std::fabs(value);
    if (!fastDecimal(magnitude, decimal))
        decimal = exactDecimal(magnitude);
    appendLayout(text, std::signbit(value), decimal, decimalSeparator);
}

std::string FormatGeneral(long double value, std::string_view decimalSeparator)
{
    std::string text;
    AppendGeneral(text, value, decimalSeparator);
    return text;
}

std::string FormatGeneralExact(long double value, std::string_view decimalSeparator)
{
    std::string text;
    if (!appendSpecial(text, value))
        appendLayout(text, std::signbit(value), exactDecimal(std::fabs(value)), decimalSeparator);
    return text;
}

bool AppendGeneralFast(std::string& text, long double value, std::string_view decimalSeparator)
{
    Decimal decimal;
    if (!std::isfinite(value) || value == 0 || !fastDecimal(std::fabs(value), decimal))
        return false;
    appendLayout(text, std::signbit(value), decimal, decimalSeparator);
    return true;
}
