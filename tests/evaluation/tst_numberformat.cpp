#include "evaluation/NumberFormat.h"

#include "evaluation/BandColours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    long double value;
    const char* separator;
    const char* expected;
};

__extension__ typedef unsigned __int128 UInt128;

UInt128 power10(int n)
{
    UInt128 power = 1;
    while (n-- > 0)
        power *= 10;
    return power;
}

std::string written(const char* begin, const char* end)
{
    return {begin, end};
}

// The fast way must give the exact way's text for every value it takes.
void expectFastAsExact(long double value, const char* what)
{
    char text[kLongestGeneralText + 1];
    const char* end = writeGeneralFast(text, value, ",");
    ASSERT_NE(end, nullptr) << what << ' ' << formatGeneralExact(value);
    EXPECT_EQ(written(text, end), formatGeneralExact(value, ",")) << what;
}

}  // namespace

TEST(FormatGeneral, Table)
{
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    const long double inf = std::numeric_limits<long double>::infinity();
    const std::vector<Case> cases = {
        {"zero", 0.0L, ".", "0"},
        {"negative zero", -0.0L, ",", "0"},
        {"integer", 1000.0L, ".", "1000"},
        {"fraction", 47 * 0.01L, ".", "0.47"},
        {"one zero after the point", 5 * 0.01L, ".", "0.05"},
        {"smallest resistance", 0.01L, ".", "0.01"},
        {"comma separator", 47 * 0.1L, ",", "4,7"},
        {"separator of more than one byte", 4.5L, "٫", "4٫5"},
        {"negative", -12 * 0.1L, ".", "-1.2"},
        {"largest resistance", 999 * 10000000.0L, ".", "9990000000"},
        {"no grouping", 1001 * 10000000.0L, ".", "10010000000"},
        {"fifteen digits before the point", 123456789012345.0L, ".", "123456789012345"},
        {"sixteen digits before the point", 1234567890123456.0L, ".", "1.23456789012346E15"},
        {"power of ten past fifteen digits", 1e15L, ".", "1E15"},
        {"large", 1e300L, ".", "1E300"},
        {"large with digits", -2.5e20L, ",", "-2,5E20"},
        {"three zeros after the point", 0.0001L, ".", "0.0001"},
        {"three zeros after the point, digits", 0.000123L, ".", "0.000123"},
        {"four zeros after the point", 0.00001L, ".", "1E-5"},
        {"small with digits", 1.5e-7L, ",", "1,5E-7"},
        {"fifteen significant digits", 2.0L / 3.0L, ".", "0.666666666666667"},
        {"rounding carries into a new digit", 9.9999999999999999L, ".", "10"},
        {"rounding carries past the point", 0.99999999999999999L, ".", "1"},
        {"rounding carries into the exponent form", 999999999999999.5L, ".", "1E15"},
        {"double close to a decimal", static_cast<long double>(0.15), ".", "0.15"},
        {"half rounds up, odd", 100000000000000.5L, ".", "100000000000001"},
        {"half rounds up, even", 100000000000002.5L, ".", "100000000000003"},
        {"below half rounds down", 100000000000002.25L, ".", "100000000000002"},
        {"half rounds up, sixteen digits", 1000000000000025.0L, ".", "1.00000000000003E15"},
        {"just below 2^64", 18446744073709551615.0L, ".", "1.84467440737096E19"},
        {"smallest subnormal", std::numeric_limits<long double>::denorm_min(), ".", "3.64519953188247E-4951"},
        {"largest", std::numeric_limits<long double>::max(), ".", "1.18973149535723E4932"},
        {"not a number", nan, ".", "NAN"},
        {"infinity", inf, ".", "INF"},
        {"minus infinity", -inf, ".", "-INF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatGeneral(c.value, c.separator), c.expected) << c.name;
        EXPECT_EQ(formatGeneralExact(c.value, c.separator), c.expected) << c.name << ", exact way";
    }
}

// The room writeGeneral asks for is enough for the longest texts, with a
// separator of two bytes, and nothing is written past what it returns.
TEST(FormatGeneral, WritesWithinItsRoom)
{
    const long double longest[] = {
        -std::numeric_limits<long double>::denorm_min() * 3,   // -1.09355985956474E-4950
        -0.000123456789012345L,
        -123456789012345.6L,
        -1.23456789012345e-100L,
    };
    for (long double value : longest) {
        const std::string separator = "٫";
        char text[kLongestGeneralText + 2 + 1];
        std::fill(std::begin(text), std::end(text), '#');
        const char* end = writeGeneral(text, value, separator);
        EXPECT_EQ(written(text, end), formatGeneralExact(value, separator));
        EXPECT_LE(end, text + kLongestGeneralText + separator.size());
        EXPECT_EQ(written(end, std::end(text)), std::string(std::end(text) - end, '#'));
    }
    EXPECT_EQ(formatGeneralExact(longest[0], "٫").size(), kLongestGeneralText + 2);
}

TEST(FormatGeneralFast, TakesOnlyItsRange)
{
    const long double lowest = std::ldexp(1.0L, -14);
    const long double beyond = std::ldexp(1.0L, 64);
    for (long double value : {lowest, -lowest, std::nextafter(beyond, 0.0L), 0.01L, 1.0L})
        expectFastAsExact(value, "inside");

    const long double outside[] = {
        std::nextafter(lowest, 0.0L), beyond, -beyond, 0.0L, -0.0L, 1e-300L,
        std::numeric_limits<long double>::quiet_NaN(), std::numeric_limits<long double>::infinity(),
    };
    for (long double value : outside) {
        char text[kLongestGeneralText + 1] = "untouched";
        EXPECT_EQ(writeGeneralFast(text, value), nullptr) << formatGeneralExact(value);
        EXPECT_STREQ(text, "untouched") << formatGeneralExact(value);
    }
}

// Every value the evaluation writes is N x factor with N = b1*10 + b2 or
// b1*100 + b2*10 + b3, bands 1 and 2 from -1 (unchosen) to 9 and band 3 to
// 11 (gold): N lies within -111 and 1001. Taken wider here, every N of up to
// four digits, with every factor of the multiplier table.
TEST(FormatGeneralFast, EveryResistanceAsExact)
{
    for (int index = 0; index < 12; ++index) {
        const Lookup<long double> factor = multiplierOf(index);
        if (factor.status != LookupStatus::Found)
            continue;
        for (int n = -9999; n <= 9999; ++n) {
            if (n == 0)
                continue;
            const long double value = static_cast<long double>(n) * factor.value;
            char text[kLongestGeneralText + 1];
            const char* end = writeGeneralFast(text, value, ",");
            ASSERT_NE(end, nullptr) << n << " x band index " << index;
            ASSERT_EQ(written(text, end), formatGeneralExact(value, ",")) << n << " x band index " << index;
        }
    }
}

TEST(FormatGeneralFast, RandomValuesAsExact)
{
    // Uniform in the binary exponent and in the mantissa bits, both signs.
    std::mt19937_64 random(20240610);
    std::uniform_int_distribution<int> octave(-13, 64);
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t mantissa = random() | (std::uint64_t{1} << 63);
        long double value = std::ldexp(static_cast<long double>(mantissa), octave(random) - 64);
        if (i % 2)
            value = -value;
        expectFastAsExact(value, "random");
        if (HasFatalFailure() || HasNonfatalFailure())
            return;
    }
}

// Values whose sixteenth significant digit is a 5 with nothing after it, for
// every position of the point in the range, and their neighbours on either
// side: the rounding must go up on the half and the neighbours either way.
TEST(FormatGeneralFast, HalfwayValuesAsExact)
{
    std::mt19937_64 random(7);
    for (int point = -4; point <= 20; ++point) {
        std::vector<long double> halves;
        if (point >= 16) {
            // d1..d15 5 0...0, an integer.
            std::uniform_int_distribution<std::uint64_t> digits(100000000000000, 999999999999999);
            std::vector<std::uint64_t> leads = {100000000000000, 999999999999999};
            for (int i = 0; i < 200; ++i)
                leads.push_back(digits(random));
            for (std::uint64_t lead : leads) {
                const UInt128 value = (UInt128(lead) * 10 + 5) * power10(point - 16);
                if (value < (UInt128(1) << 64))
                    halves.push_back(static_cast<long double>(static_cast<std::uint64_t>(value)));
            }
        } else {
            // q / 2^j with q odd has exactly j digits after the point, the last a 5.
            const int j = 16 - point;
            UInt128 low = 0;
            UInt128 high = 0;   // q in [low, high)
            if (point >= 1) {
                low = power10(point - 1) << j;
                high = power10(point) << j;
            } else {
                low = ((UInt128(1) << j) + power10(1 - point) - 1) / power10(1 - point);
                high = ((UInt128(1) << j) + power10(-point) - 1) / power10(-point);
            }
            std::uniform_int_distribution<std::uint64_t> pick(static_cast<std::uint64_t>(low),
                                                              static_cast<std::uint64_t>(high - 1));
            std::vector<std::uint64_t> qs = {static_cast<std::uint64_t>(low), static_cast<std::uint64_t>(high - 1)};
            for (int i = 0; i < 200; ++i)
                qs.push_back(pick(random));
            for (std::uint64_t q : qs) {
                q |= 1;
                if (q < high)
                    halves.push_back(std::ldexp(static_cast<long double>(q), -j));
            }
        }
        ASSERT_GT(halves.size(), 2u) << "point " << point;
        for (long double half : halves) {
            if (std::fabs(half) < std::ldexp(1.0L, -14))
                continue;   // below the fast range
            for (long double value : {half, std::nextafter(half, 0.0L), std::nextafter(half, 1e30L)})
                expectFastAsExact(value, "halfway");
        }
    }
}

// Around each power of ten the point position changes by one.
TEST(FormatGeneralFast, PowersOfTenAsExact)
{
    for (int p = -4; p <= 19; ++p) {
        long double value = std::pow(10.0L, p);
        for (int i = 0; i < 3; ++i)
            value = std::nextafter(value, 0.0L);
        for (int i = 0; i < 7; ++i) {
            expectFastAsExact(value, "power of ten");
            value = std::nextafter(value, 1e30L);
        }
    }
}

// The fifteen digits are made in groups of four (the last group three digits
// and a spare): every value of each group, in its place.
TEST(FormatGeneralFast, EveryDigitGroupAsExact)
{
    for (int place = 0; place < 4; ++place) {
        for (int group = place == 0 ? 1000 : 0; group < 10000; ++group) {
            std::string digits = "100000000000000";
            const std::string groupDigits = std::to_string(10000 + group).substr(1);
            digits.replace(static_cast<std::size_t>(4 * place), place == 3 ? 3 : 4, groupDigits, 0, place == 3 ? 3 : 4);
            const long double value = std::stoll(digits);
            expectFastAsExact(value, "digit group");
            expectFastAsExact(value / 1000, "digit group after the point");
        }
    }
}
