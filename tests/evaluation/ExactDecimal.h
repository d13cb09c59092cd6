#pragma once

// What the general number format should write, worked out the slow and plain
// way, to hold the program's format against: the exact decimal value of a
// binary floating-point number in whole-number arithmetic, rounded to 15
// digits by hand and laid out by the format's rules.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// |value| = 0.d1d2d3... x 10^pointPosition, every digit of it.
struct ExactDecimal {
    std::string digits;   // no leading or trailing zero
    int pointPosition = 0;
};

// |value| = m x 2^e with a whole m: that is m x 2^e when e >= 0, and
// m x 5^-e / 10^-e when e < 0. Not for zero.
template <typename Float>
ExactDecimal exactDecimal(Float value)
{
    constexpr std::uint32_t kLimb = 1000000000;   // base of the whole numbers, 9 digits
    int e = 0;
    Float m = std::ldexp(std::frexp(std::fabs(value), &e), std::numeric_limits<Float>::digits);
    e -= std::numeric_limits<Float>::digits;
    std::vector<std::uint32_t> limbs;   // least significant first
    while (m > 0) {
        const Float limb = std::fmod(m, Float(kLimb));
        limbs.push_back(static_cast<std::uint32_t>(limb));
        m = (m - limb) / Float(kLimb);   // exact: a whole number that fits
    }
    auto multiply = [&limbs](std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs) {
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product % kLimb);
            carry = product / kLimb;
        }
        if (carry)
            limbs.push_back(static_cast<std::uint32_t>(carry));
    };
    // Twelve factors at a time, so that a product stays below 2^64.
    for (int left = e > 0 ? e : -e; left > 0; left -= 12) {
        const int n = left < 12 ? left : 12;
        std::uint32_t factor = 1;
        for (int i = 0; i < n; ++i)
            factor *= e > 0 ? 2 : 5;
        multiply(factor);
    }

    ExactDecimal exact;
    exact.digits = std::to_string(limbs.back());
    for (auto limb = limbs.rbegin() + 1; limb != limbs.rend(); ++limb) {
        const std::string nine = std::to_string(kLimb + *limb).substr(1);
        exact.digits += nine;
    }
    exact.pointPosition = static_cast<int>(exact.digits.size()) + (e < 0 ? e : 0);
    exact.digits.erase(exact.digits.find_last_not_of('0') + 1);
    return exact;
}

// Whether the exact value lies half-way between two numbers of 15 digits.
inline bool isHalfWay(const ExactDecimal& exact)
{
    return exact.digits.size() == 16 && exact.digits.back() == '5';
}

// How a value exactly half-way is rounded: up, as the format's rule says, or
// to the even last digit, as std::to_chars does.
enum class Ties { Up, ToEven };

template <typename Float>
std::string expectedText(Float value, std::string_view separator, Ties ties)
{
    if (value == 0)
        return "0";
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    ExactDecimal exact = exactDecimal(value);
    std::string& digits = exact.digits;
    int point = exact.pointPosition;
    if (digits.size() > 15) {
        const bool evenDown = ties == Ties::ToEven && isHalfWay(exact) && (digits[14] - '0') % 2 == 0;
        const bool up = digits[15] >= '5' && !evenDown;
        digits.resize(15);
        if (up) {
            int i = 14;
            while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9')
                digits[static_cast<std::size_t>(i--)] = '0';
            if (i >= 0) {
                ++digits[static_cast<std::size_t>(i)];
            } else {
                digits = "1";
                ++point;
            }
        }
        digits.erase(digits.find_last_not_of('0') + 1);
    }

    const auto count = static_cast<int>(digits.size());
    std::string text = value < 0 ? "-" : "";
    if (point >= 1 && point <= 15) {
        text += digits.substr(0, static_cast<std::size_t>(point));
        if (count < point)
            text += std::string(static_cast<std::size_t>(point - count), '0');
        else if (count > point)
            text += std::string(separator) + digits.substr(static_cast<std::size_t>(point));
    } else if (point >= -3 && point <= 0) {
        text += "0" + std::string(separator) + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else {
        text += digits[0];
        if (count > 1)
            text += std::string(separator) + digits.substr(1);
        text += "E" + std::to_string(point - 1);
    }
    return text;
}

// The multiplier table in extended precision, as the resistance was once
// formed, by band index; grey and white have no factor.
inline const std::optional<long double> kExtendedFactors[] = {
    1.0L, 10.0L, 100.0L, 1000.0L, 10000.0L, 100000.0L, 1000000.0L, 10000000.0L,
    std::nullopt, std::nullopt, 0.01L, 0.1L,
};
