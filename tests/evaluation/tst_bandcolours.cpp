#include "evaluation/BandColours.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

TEST(BandColourLists, ItemsInOrder)
{
    const std::vector<std::string_view> tenColours = {
        "Czarny", "Brązowy", "Czerwony", "Pomarańczowy", "Żółty",
        "Zielony", "Niebieski", "Fioletowy", "Szary", "Biały",
    };
    std::vector<std::string_view> digitList = tenColours;
    digitList.push_back("Brak");
    std::vector<std::string_view> fullList = tenColours;
    fullList.insert(fullList.end(), {"Srebrny", "Złoty", "Brak"});

    EXPECT_EQ(std::vector<std::string_view>(DigitColourList.begin(), DigitColourList.end()), digitList);
    EXPECT_EQ(std::vector<std::string_view>(FullColourList.begin(), FullColourList.end()), fullList);
    EXPECT_EQ(DigitColourList[DigitListAbsent], "Brak");
    EXPECT_EQ(FullColourList[FullListAbsent], "Brak");
    EXPECT_EQ(DigitColourList[10], "Brak");
    EXPECT_EQ(FullColourList[10], "Srebrny");
}

namespace {

// Expected result of a text lookup.
struct Row {
    int index;
    LookupStatus status;
    std::string text;
};

constexpr auto F = LookupStatus::Found;
constexpr auto X = LookupStatus::InvalidColour;
constexpr auto N = LookupStatus::NoEntry;

}  // namespace

TEST(BandColourTables, Multiplier)
{
    const std::vector<std::pair<int, std::optional<long double>>> found = {
        {0, 1.0L}, {1, 10.0L}, {2, 100.0L}, {3, 1000.0L}, {4, 10000.0L},
        {5, 100000.0L}, {6, 1000000.0L}, {7, 10000000.0L}, {10, 0.01L}, {11, 0.1L},
    };
    for (const auto& [index, factor] : found) {
        const auto lookup = MultiplierOf(index);
        EXPECT_EQ(lookup.status, F) << "index " << index;
        EXPECT_EQ(lookup.value, *factor) << "index " << index;
    }
    for (int index : {8, 9})
        EXPECT_EQ(MultiplierOf(index).status, X) << "index " << index;
    for (int index : {-1, 12, -2, 13, 1000})
        EXPECT_EQ(MultiplierOf(index).status, N) << "index " << index;
}

TEST(BandColourTables, ToleranceAndTemperatureCoefficient)
{
    const std::vector<Row> tolerance = {
        {-1, N, ""}, {0, X, ""}, {1, F, "+/- 1%"}, {2, F, "+/- 2%"}, {3, F, "+/- 15%"},
        {4, X, ""}, {5, F, "+/- 0.5%"}, {6, F, "+/- 0.25%"}, {7, F, "+/- 0.1%"},
        {8, X, ""}, {9, X, ""}, {10, F, "+/- 10%"}, {11, F, "+/- 5%"}, {12, N, ""}, {-7, N, ""},
    };
    for (const auto& row : tolerance) {
        const auto lookup = ToleranceOf(row.index);
        EXPECT_EQ(lookup.status, row.status) << "tolerance of " << row.index;
        EXPECT_EQ(lookup.value, row.text) << "tolerance of " << row.index;
    }

    const std::vector<Row> temperature = {
        {-1, N, ""}, {0, F, "+/- 250% ppm/K"}, {1, F, "+/- 100% ppm/K"}, {2, F, "+/- 50% ppm/K"},
        {3, X, ""}, {4, F, "+/- 25% ppm/K"}, {5, F, "+/- 20% ppm/K"}, {6, F, "+/- 10% ppm/K"},
        {7, F, "+/- 5% ppm/K"}, {8, F, "+/- 1% ppm/K"}, {9, X, ""}, {10, X, ""}, {11, X, ""},
        {12, N, ""}, {99, N, ""},
    };
    for (const auto& row : temperature) {
        const auto lookup = TemperatureCoefficientOf(row.index);
        EXPECT_EQ(lookup.status, row.status) << "temperature coefficient of " << row.index;
        EXPECT_EQ(lookup.value, row.text) << "temperature coefficient of " << row.index;
    }
}
