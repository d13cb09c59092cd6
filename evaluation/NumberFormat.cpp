#include "evaluation/NumberFormat.h"

#include <algorithm>
#include <array>
#include <bit>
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

constexpr int kSignificantDigits = 15;

// |value| rounded to 15 significant digits, trailing zeros dropped: the digits
// d1d2d3... and the position of the decimal point relative to the first one,
// |value| ~ 0.d1d2d3... x 10^pointPosition.
struct Decimal {
    std::array<char, kSignificantDigits + 1> digits;   // one to spare
    int count = 0;
    int pointPosition = 0;
};

char* put(char* out, const char* from, int count)
{
    std::memcpy(out, from, static_cast<std::size_t>(count));
    return out + count;
}

char* putZeros(char* out, int count)
{
    std::memset(out, '0', static_cast<std::size_t>(count));
    return out + count;
}

char* writeLayout(char* out, bool negative, const Decimal& decimal, std::string_view separator)
{
    const char* digits = decimal.digits.data();
    const int count = decimal.count;
    const int x = decimal.pointPosition;
    const int separatorLength = static_cast<int>(separator.size());

    if (negative)
        *out++ = '-';
    if (x >= 1 && x <= kSignificantDigits) {
        if (count <= x)
            return putZeros(put(out, digits, count), x - count);
        out = put(put(out, digits, x), separator.data(), separatorLength);
        return put(out, digits + x, count - x);
    }
    if (x >= -3 && x <= 0) {
        *out++ = '0';
        out = putZeros(put(out, separator.data(), separatorLength), -x);
        return put(out, digits, count);
    }
    *out++ = digits[0];
    if (count > 1)
        out = put(put(out, separator.data(), separatorLength), digits + 1, count - 1);
    *out++ = 'E';
    return std::to_chars(out, out + 6, x - 1).ptr;
}

// Drops the trailing zeros of a full 15-digit string.
void trimZeros(Decimal& decimal)
{
    decimal.count = kSignificantDigits;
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
    const int precision = std::max(kSignificantDigits + 1, digitsBeforePoint + digitsAfterPoint);

    std::vector<char> buffer(static_cast<std::size_t>(precision) + 32);
    std::snprintf(buffer.data(), buffer.size(), "%.*Le", precision - 1, magnitude);
    // "d.ddd...e±x": the sixteenth digit decides the rounding.
    const char* text = buffer.data();
    Decimal decimal;
    decimal.digits[0] = text[0];
    for (int i = 1; i < kSignificantDigits; ++i)
        decimal.digits[static_cast<std::size_t>(i)] = text[i + 1];
    const char sixteenth = text[kSignificantDigits + 1];
    decimal.pointPosition = static_cast<int>(std::strtol(std::strchr(text, 'e') + 1, nullptr, 10)) + 1;

    if (sixteenth >= '5') {
        int i = kSignificantDigits - 1;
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
constexpr int kFastLowestOctave = -13;   // |value| >= 2^-14, about 6.1e-5
constexpr int kFastHighestOctave = 64;   // |value| < 2^64, about 1.8e19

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

constexpr auto kOctaves = [] {
    std::array<Octave, kFastHighestOctave - kFastLowestOctave + 1> table{};
    for (int k = kFastLowestOctave; k <= kFastHighestOctave; ++k) {
        int x = -8;
        while (!powerOf2BelowPowerOf10(k - 1, x))
            ++x;
        const int shift = 64 - k;
        const UInt128 threshold = x >= 0 ? power10(x) << shift
                                         : ((UInt128(1) << shift) + power10(-x) - 1) / power10(-x);
        table[static_cast<std::size_t>(k - kFastLowestOctave)] = {x, threshold};
    }
    return table;
}();

// The x87 extended format of x86: a 64-bit mantissa with its leading bit
// explicit, then 15 bits of exponent and the sign, in little-endian order.
// Other formats take the exact way.
constexpr bool kX87Extended = std::numeric_limits<long double>::digits == 64
                             && sizeof(long double) >= 10
                             && std::numeric_limits<long double>::max_exponent == 16384
                             && std::endian::native == std::endian::little;

// The 8 digits of n < 10^8 as characters in one word, in memory order: split
// into two halves of 4 digits in 32-bit lanes, then each lane into 2 pairs in
// 16-bit lanes, then each pair into its 2 digits in bytes. x * 10486 >> 20 is
// x / 100 for every x below 10000, and x * 103 >> 10 is x / 10 below 100,
// so no lane overflows into the next (the tests put every value of four
// digits into every lane).
std::uint64_t eightDigits(std::uint32_t n)
{
    const std::uint64_t halves = (n / 10000) | std::uint64_t{n % 10000} << 32;
    std::uint64_t pairs = ((halves * 10486) >> 20) & 0x0000007F0000007F;
    pairs |= (halves - pairs * 100) << 16;
    std::uint64_t digits = ((pairs * 103) >> 10) & 0x000F000F000F000F;
    digits |= (pairs - digits * 10) << 8;
    return digits | 0x3030303030303030;
}

// How many of the word's 8 characters are '0', counted from the last.
int trailingZeros(std::uint64_t word)
{
    word ^= 0x3030303030303030;   // '0' becomes a zero byte
    return word == 0 ? 8 : std::countl_zero(word) / 8;   // the last character is the top byte
}

// The extended format's bits, read straight from the value's memory.
struct ExtendedBits {
    std::uint64_t mantissa = 0;
    std::uint16_t signAndExponent = 0;
};

ExtendedBits bitsOf(const long double& value)
{
    ExtendedBits bits;
    std::memcpy(&bits.mantissa, &value, sizeof bits.mantissa);
    std::memcpy(&bits.signAndExponent, reinterpret_cast<const char*>(&value) + sizeof bits.mantissa,
                sizeof bits.signAndExponent);
    return bits;
}

// The fast way, or nullptr outside its range.
inline char* writeFast(char* out, ExtendedBits bits, std::string_view separator)
{
    // |value| = mantissa * 2^(octave - 64), 2^(octave - 1) <= |value| < 2^octave
    const std::uint64_t mantissa = bits.mantissa;
    const int octave = (bits.signAndExponent & 0x7FFF) - 16382;
    // Also turns away zero, subnormals, infinities, NaN and unnormals.
    if (octave < kFastLowestOctave || octave > kFastHighestOctave || !(mantissa >> 63))
        return nullptr;
    const int shift = 64 - octave;
    const Octave& o = kOctaves[static_cast<std::size_t>(octave - kFastLowestOctave)];
    int point = o.pointPosition + (mantissa >= o.nextPositionFrom ? 1 : 0);
    const int scale = kSignificantDigits - point;   // -5 to 19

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
    if (digits == powersOf10[kSignificantDigits]) {   // 9.99...95 and up: one digit more
        digits = powersOf10[kSignificantDigits - 1];
        ++point;
    }
    // The first 8 digits, then the other 7 and a spare 0, in two words; a
    // resistance has at most four significant digits, so its last 7 are zeros.
    Decimal decimal;
    constexpr std::uint64_t zeros = 0x3030303030303030;
    const auto first = eightDigits(static_cast<std::uint32_t>(digits / 10000000));
    const auto last = static_cast<std::uint32_t>(digits % 10000000);
    const auto rest = last == 0 ? zeros : eightDigits(last * 10);
    std::memcpy(decimal.digits.data(), &first, sizeof first);
    std::memcpy(decimal.digits.data() + sizeof first, &rest, sizeof rest);
    decimal.count = rest != zeros ? 16 - trailingZeros(rest) : 8 - trailingZeros(first);
    decimal.pointPosition = point;
    return writeLayout(out, bits.signAndExponent >> 15, decimal, separator);
}

// NaN and the infinities, which neither way takes.
char* writeSpecial(char* out, long double value)
{
    std::string_view text = std::isnan(value) ? "NAN" : value < 0 ? "-INF" : "INF";
    return put(out, text.data(), static_cast<int>(text.size()));
}

}  // namespace

char* writeGeneral(char* out, long double value, std::string_view decimalSeparator)
{
    if constexpr (kX87Extended) {
        if (char* end = writeFast(out, bitsOf(value), decimalSeparator))
            return end;
    }
    if (value == 0) {
        *out = '0';
        return out + 1;
    }
    if (!std::isfinite(value))
        return writeSpecial(out, value);
    return writeLayout(out, std::signbit(value), exactDecimal(std::fabs(value)), decimalSeparator);
}

namespace {

// Runs write(out) on room for the longest text with this separator: on the
// stack for a separator of up to 8 bytes, so that only the result is made.
template <typename Write>
std::string textOf(std::string_view separator, Write write)
{
    constexpr std::size_t shortSeparator = 8;
    if (separator.size() <= shortSeparator) {
        char text[kLongestGeneralText + shortSeparator];
        return {text, write(text)};
    }
    std::string text(kLongestGeneralText + separator.size(), '\0');
    text.resize(static_cast<std::size_t>(write(text.data()) - text.data()));
    return text;
}

}  // namespace

std::string formatGeneral(long double value, std::string_view decimalSeparator)
{
    return textOf(decimalSeparator, [&](char* out) { return writeGeneral(out, value, decimalSeparator); });
}

std::string formatGeneralExact(long double value, std::string_view decimalSeparator)
{
    return textOf(decimalSeparator, [&](char* out) {
        if (value == 0) {
            *out = '0';
            return out + 1;
        }
        if (!std::isfinite(value))
            return writeSpecial(out, value);
        return writeLayout(out, std::signbit(value), exactDecimal(std::fabs(value)), decimalSeparator);
    });
}

char* writeGeneralFast(char* out, long double value, std::string_view decimalSeparator)
{
    if constexpr (kX87Extended)
        return writeFast(out, bitsOf(value), decimalSeparator);
    return nullptr;
}
