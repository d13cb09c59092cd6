#include "NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    long double value;
    const char* separator;
    const char* expected;
};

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
        {"double close to a decimal", static_cast<long double>(0.15), ".", "0.15"},
        {"half rounds up, odd", 100000000000000.5L, ".", "100000000000001"},
        {"half rounds up, even", 100000000000002.5L, ".", "100000000000003"},
        {"below half rounds down", 100000000000002.25L, ".", "100000000000002"},
        {"smallest subnormal", std::numeric_limits<long double>::denorm_min(), ".", "3.64519953188247E-4951"},
        {"largest", std::numeric_limits<long double>::max(), ".", "1.18973149535723E4932"},
        {"not a number", nan, ".", "NAN"},
        {"infinity", inf, ".", "INF"},
        {"minus infinity", -inf, ".", "-INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatGeneral(c.value, c.separator), c.expected) << c.name;
}
