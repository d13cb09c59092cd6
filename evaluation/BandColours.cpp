#include "evaluation/BandColours.h"

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

namespace {

// std::nullopt marks a colour that is invalid on the band; indices outside the
// table (an unchosen band, or "Brak") find no entry.
template <typename T, std::size_t N>
Lookup<T> lookUp(const std::array<std::optional<T>, N>& table, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= N)
        return {LookupStatus::NoEntry};
    const auto& entry = table[static_cast<std::size_t>(index)];
    if (!entry)
        return {LookupStatus::InvalidColour};
    return {LookupStatus::Found, *entry};
}

constexpr auto kInvalid = std::nullopt;

// One entry for each colour of the full list but "Brak", in the list's order:
// a table one entry short does not build, so no colour is left without one.
template <typename T, std::size_t N>
constexpr std::array<std::optional<T>, N> tableOf(std::optional<T> (&&entries)[N])
{
    static_assert(N == kColoursWithMeaning, "one entry for each colour of the full list but \"Brak\"");
    return std::to_array(std::move(entries));
}

constexpr auto multipliers = tableOf<double>({
    1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0, 1000000.0, 10000000.0,
    kInvalid, kInvalid,  // grey, white
    0.01, 0.1,           // silver, gold
});

constexpr auto tolerances = tableOf<std::string_view>({
    kInvalid,     "+/- 1%",    "+/- 2%",   "+/- 15%", kInvalid, "+/- 0.5%",
    "+/- 0.25%", "+/- 0.1%",  kInvalid,    kInvalid,   "+/- 10%", "+/- 5%",
});

constexpr auto temperatureCoefficients = tableOf<std::string_view>({
    "+/- 250% ppm/K", "+/- 100% ppm/K", "+/- 50% ppm/K", kInvalid,
    "+/- 25% ppm/K",  "+/- 20% ppm/K",  "+/- 10% ppm/K", "+/- 5% ppm/K",
    "+/- 1% ppm/K",   kInvalid,          kInvalid,         kInvalid,
});

}  // namespace

Lookup<double> multiplierOf(int index)
{
    return lookUp(multipliers, index);
}

Lookup<std::string_view> toleranceOf(int index)
{
    return lookUp(tolerances, index);
}

Lookup<std::string_view> temperatureCoefficientOf(int index)
{
    return lookUp(temperatureCoefficients, index);
}
