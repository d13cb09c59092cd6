#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The colour vocabulary of the bands: the two lists the selectors show, and
// what a colour means on a multiplier, tolerance or temperature band.

// Bands 1 and 2: the ten digit colours, then "Brak" (no band).
inline constexpr std::array<std::string_view, 11> kDigitColourList = {
    "Czarny", "Brązowy", "Czerwony", "Pomarańczowy", "Żółty",
    "Zielony", "Niebieski", "Fioletowy", "Szary", "Biały",
    "Brak",
};

// Bands 3 to 6: the same ten colours, then silver, gold and "Brak".
inline constexpr std::array<std::string_view, 13> kFullColourList = {
    "Czarny", "Brązowy", "Czerwony", "Pomarańczowy", "Żółty",
    "Zielony", "Niebieski", "Fioletowy", "Szary", "Biały",
    "Srebrny", "Złoty",
    "Brak",
};

// "Brak" is the last item of each list, so its index differs between them.
inline constexpr int kDigitListAbsent = static_cast<int>(kDigitColourList.size()) - 1;  // 10
inline constexpr int kFullListAbsent = static_cast<int>(kFullColourList.size()) - 1;    // 12

// Every colour of the full list but "Brak" has a place in each table below
// (a value or "invalid colour"); "Brak" and the indices outside the list have
// none.
inline constexpr std::size_t kColoursWithMeaning = kFullColourList.size() - 1;   // 12

// A lookup either finds a value, lands on a colour that makes no sense for the
// band, or finds nothing at all (an unchosen band): the last changes nothing
// and reports nothing.
enum class LookupStatus { Found, InvalidColour, NoEntry };

template <typename T>
struct Lookup {
    LookupStatus status;
    T value{};
};

Lookup<double> multiplierOf(int index);
Lookup<std::string_view> toleranceOf(int index);
Lookup<std::string_view> temperatureCoefficientOf(int index);
