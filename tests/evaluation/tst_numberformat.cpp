#include "evaluation/NumberFormat.h"

#include "evaluation/BandColours.h"
#include "tests/evaluation/ExactDecimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    double value;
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

// The format's text for any value: a sixteenth digit of 5 or more rounds up,
// but for a value exactly half-way, which goes to the even digit.
void expectAsExact(double value, const char* what)
{
    ASSERT_EQ(formatGeneral(value, ","), expectedText(value, ",", Ties::ToEven)) << what;
}

}  // namespace

TEST(FormatGeneral, Table)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        {"zero", 0.0, ".", "0"},
        {"negative zero", -0.0, ",", "0"},
        {"integer", 1000.0, ".", "1000"},
        {"fraction", 47 * 0.01, ".", "0.47"},
        {"one zero after the point", 5 * 0.01, ".", "0.05"},
        {"smallest resistance", 0.01, ".", "0.01"},
        {"comma separator", 47 * 0.1, ",", "4,7"},
        {"separator of more than one byte", 4.5, "٫", "4٫5"},
        {"negative", -12 * 0.1, ".", "-1.2"},
        {"largest resistance", 999 * 10000000.0, ".", "9990000000"},
        {"no grouping", 1001 * 10000000.0, ".", "10010000000"},
        {"fifteen digits before the point", 123456789012345.0, ".", "123456789012345"},
        {"sixteen digits before the point", 1234567890123456.0, ".", "1.23456789012346E15"},
        {"power of ten past fifteen digits", 1e15, ".", "1E15"},
        {"large", 1e300, ".", "1E300"},
        {"large with digits", -2.5e20, ",", "-2,5E20"},
        {"three zeros after the point", 0.0001, ".", "0.0001"},
        {"three zeros after the point, digits", 0.000123, ".", "0.000123"},
        {"four zeros after the point", 0.00001, ".", "1E-5"},
        {"small with digits", 1.5e-7, ",", "1,5E-7"},
        {"fifteen significant digits", 2.0 / 3.0, ".", "0.666666666666667"},
        {"rounding carries into a new digit", std::nextafter(10.0, 0.0), ".", "10"},
        {"rounding carries past the point", std::nextafter(1.0, 0.0), ".", "1"},
        {"rounding carries into the exponent form", 999999999999999.75, ".", "1E15"},
        {"double close to a decimal", 0.15, ".", "0.15"},
        {"above half rounds up", 100000000000002.75, ".", "100000000000003"},
        {"below half rounds down", 100000000000002.25, ".", "100000000000002"},
        {"exactly half goes to even, up", 100000000000001.5, ".", "100000000000002"},
        {"exactly half goes to even, down", 100000000000002.5, ".", "100000000000002"},
        {"exactly half goes to even, sixteen digits", 1000000000000025.0, ".", "1.00000000000002E15"},
        {"2^64", 18446744073709551616.0, ".", "1.84467440737096E19"},
        {"smallest subnormal", std::numeric_limits<double>::denorm_min(), ".", "4.94065645841247E-324"},
        {"smallest normal", std::numeric_limits<double>::min(), ".", "2.2250738585072E-308"},
        {"largest", std::numeric_limits<double>::max(), ".", "1.79769313486232E308"},
        {"not a number", nan, ".", "NAN"},
        {"infinity", inf, ".", "INF"},
        {"minus infinity", -inf, ".", "-INF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatGeneral(c.value, c.separator), c.expected) << c.name;
        // The slow way says the same, so that it can stand for the table elsewhere.
        EXPECT_EQ(expectedText(c.value, c.separator, Ties::ToEven), c.expected) << c.name << ", slow way";
    }
    // Half-way, where the two roundings part: the slow way can round either.
    EXPECT_EQ(expectedText(100000000000002.5, ".", Ties::Up), "100000000000003");
    EXPECT_EQ(expectedText(100000000000001.5, ".", Ties::Up), "100000000000002");
}

// The longest texts there are, with a separator of two bytes.
TEST(FormatGeneral, LongestTexts)
{
    const double longest[] = {
        -std::numeric_limits<double>::denorm_min() * 3,   // -1.48219693752374E-323
        -0.000123456789012345,
        -123456789012345.6,
        -1.23456789012345e-100,
    };
    const std::string separator = "٫";
    for (double value : longest)
        EXPECT_EQ(formatGeneral(value, separator), expectedText(value, separator, Ties::ToEven)) << value;
    EXPECT_EQ(formatGeneral(longest[0], separator), "-1٫48219693752374E-323");
}

// Every value the evaluation writes is N x factor with N = b1*10 + b2 or
// b1*100 + b2*10 + b3, bands 1 and 2 from -1 (unchosen) to 9 and band 3 to
// 11 (gold): N lies within -111 and 1001. Taken wider here, every N of up to
// four digits, with every factor of the multiplier table. None lies exactly
// half-way between two 15-digit numbers, so the format rounds each as the
// rule says; and each is written as the same product in extended precision
// would be.
TEST(FormatGeneral, EveryResistanceAsInExtendedPrecision)
{
    for (int index = 0; index < 12; ++index) {
        const Lookup<double> factor = multiplierOf(index);
        ASSERT_EQ(factor.status == LookupStatus::Found, kExtendedFactors[index].has_value()) << index;
        if (factor.status != LookupStatus::Found)
            continue;
        ASSERT_EQ(factor.value, static_cast<double>(*kExtendedFactors[index])) << index;
        for (int n = -9999; n <= 9999; ++n) {
            if (n == 0)
                continue;
            const double value = n * factor.value;
            ASSERT_FALSE(isHalfWay(exactDecimal(value))) << n << " x band index " << index;
            const std::string text = formatGeneral(value, ",");
            ASSERT_EQ(text, expectedText(value, ",", Ties::Up)) << n << " x band index " << index;
            ASSERT_EQ(text, expectedText(n * *kExtendedFactors[index], ",", Ties::Up))
                << n << " x band index " << index;
        }
    }
}

TEST(FormatGeneral, RandomValuesAsExact)
{
    // Uniform in the binary exponent and in the mantissa bits, both signs:
    // most around the resistances, some over the whole range.
    std::mt19937_64 random(20240610);
    std::uniform_int_distribution<int> near(-60, 70);
    std::uniform_int_distribution<int> anywhere(-1074, 1023);
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t mantissa = (random() >> 11) | (std::uint64_t{1} << 52);
        double value = std::ldexp(static_cast<double>(mantissa), (i % 10 ? near : anywhere)(random) - 52);
        if (i % 2)
            value = -value;
        expectAsExact(value, "random");
        if (HasFatalFailure())
            return;
    }
}

// Values whose sixteenth significant digit is a 5 with nothing after it, for
// every position of the point that a double can hold such a value at, and
// their neighbours on either side: the half goes to the even digit, the
// neighbours either way as they lie.
TEST(FormatGeneral, HalfwayValuesAsExact)
{
    std::mt19937_64 random(7);
    for (int point = -4; point <= 17; ++point) {
        std::vector<double> halves;
        if (point >= 16) {
            // d1..d15 5 0...0, a whole number.
            std::uniform_int_distribution<std::uint64_t> digits(100000000000000, 999999999999999);
            std::vector<std::uint64_t> leads = {100000000000000, 999999999999999};
            for (int i = 0; i < 400; ++i)
                leads.push_back(digits(random));
            for (std::uint64_t lead : leads) {
                const auto value = static_cast<std::uint64_t>((UInt128(lead) * 10 + 5) * power10(point - 16));
                const auto asDouble = static_cast<double>(value);
                if (static_cast<std::uint64_t>(asDouble) == value)
                    halves.push_back(asDouble);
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
                    halves.push_back(std::ldexp(static_cast<double>(q), -j));
            }
        }
        ASSERT_GT(halves.size(), 2u) << "point " << point;
        for (double half : halves) {
            ASSERT_TRUE(isHalfWay(exactDecimal(half))) << "point " << point;
            for (double value : {half, -half, std::nextafter(half, 0.0), std::nextafter(half, 1e30)})
                expectAsExact(value, "halfway");
            for (double value : {std::nextafter(half, 0.0), std::nextafter(half, 1e30)})
                ASSERT_EQ(formatGeneral(value), expectedText(value, ".", Ties::Up)) << "beside a half";
        }
    }
}

// Around each power of ten the point position changes by one.
TEST(FormatGeneral, PowersOfTenAsExact)
{
    for (int p = -6; p <= 22; ++p) {
        double value = std::pow(10.0, p);
        for (int i = 0; i < 3; ++i)
            value = std::nextafter(value, 0.0);
        for (int i = 0; i < 7; ++i) {
            expectAsExact(value, "power of ten");
            value = std::nextafter(value, 1e30);
        }
    }
}
