#include "evaluation/BandColours.h"

#include <optional>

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

const std::array<std::optional<long double>, 12> multipliers = {
    1.0L, 10.0L, 100.0L, 1000.0L, 10000.0L, 100000.0L, 1000000.0L, 10000000.0L,
    kInvalid, kInvalid,  // grey, white
    0.01L, 0.1L,       // silver, gold
};

const std::array<std::optional<std::string_view>, 12> tolerances = {
    kInvalid,     "+/- 1%",    "+/- 2%",   "+/- 15%", kInvalid, "+/- 0.5%",
    "+/- 0.25%", "+/- 0.1%",  kInvalid,    kInvalid,   "+/- 10%", "+/- 5%",
};

const std::array<std::optional<std::string_view>, 12> temperatureCoefficients = {
    "+/- 250% ppm/K", "+/- 100% ppm/K", "+/- 50% ppm/K", kInvalid,
    "+/- 25% ppm/K",  "+/- 20% ppm/K",  "+/- 10% ppm/K", "+/- 5% ppm/K",
    "+/- 1% ppm/K",   kInvalid,          kInvalid,         kInvalid,
};

}  // namespace

Lookup<long double> multiplierOf(int index)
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
