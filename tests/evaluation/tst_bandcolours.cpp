/*
 * Checks the two colour lists and the three lookups that take a band's index, against values
 * written out here. The lists are compared whole, so an item added, lost or moved fails. The
 * lookups run over indices 0 to 11 and over some outside that range, because they must tell a
 * colour that has no value there (InvalidColour) from an index that is no colour at all (NoEntry).
 */
#include "evaluation/BandColours.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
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

    EXPECT_EQ(std::vector<std::string_view>(kDigitColourList.begin(), kDigitColourList.end()), digitList);
    EXPECT_EQ(std::vector<std::string_view>(kFullColourList.begin(), kFullColourList.end()), fullList);
    // The named positions must land on "Brak" in their own list: 10 of eleven items here, 12 of
    // thirteen in the full list. Index 10 in the full list is silver, so the two positions cannot
    // be swapped.
    EXPECT_EQ(kDigitColourList[kDigitListAbsent], "Brak");
    EXPECT_EQ(kFullColourList[kFullListAbsent], "Brak");
    EXPECT_EQ(kDigitColourList[10], "Brak");
    EXPECT_EQ(kFullColourList[10], "Srebrny");
}

namespace {

// Expected result of a text lookup.
struct Row {
    int index;
    LookupStatus status;
    // Empty wherever the status is not Found; the loops compare it in those rows too, so a failed
    // lookup must leave its value empty.
    std::string text;
};

using enum LookupStatus;

}  // namespace

TEST(BandColourTables, Multiplier)
{
    const std::vector<std::pair<int, double>> found = {
        {0, 1.0}, {1, 10.0}, {2, 100.0}, {3, 1000.0}, {4, 10000.0},
        {5, 100000.0}, {6, 1000000.0}, {7, 10000000.0}, {10, 0.01}, {11, 0.1},
    };
    for (const auto& [index, factor] : found) {
        const auto lookup = multiplierOf(index);
        EXPECT_EQ(lookup.status, Found) << "index " << index;
        // Compared exactly, without a tolerance: 0.01 and 0.1 must equal these literals to the
        // last bit.
        EXPECT_EQ(lookup.value, factor) << "index " << index;
    }
    for (int index : {8, 9})
        EXPECT_EQ(multiplierOf(index).status, InvalidColour) << "index " << index;
    // 12 is the place of "Brak" in the full list, so an absent band gives NoEntry, just as -1
    // does.
    for (int index : {-1, 12, -2, 13, 1000})
        EXPECT_EQ(multiplierOf(index).status, NoEntry) << "index " << index;
}

TEST(BandColourTables, ToleranceAndTemperatureCoefficient)
{
    const std::vector<Row> tolerance = {
        {-1, NoEntry, ""}, {0, InvalidColour, ""}, {1, Found, "+/- 1%"}, {2, Found, "+/- 2%"}, {3, Found, "+/- 15%"},
        {4, InvalidColour, ""}, {5, Found, "+/- 0.5%"}, {6, Found, "+/- 0.25%"}, {7, Found, "+/- 0.1%"},
        {8, InvalidColour, ""}, {9, InvalidColour, ""}, {10, Found, "+/- 10%"}, {11, Found, "+/- 5%"}, {12, NoEntry, ""}, {-7, NoEntry, ""},
    };
    for (const auto& row : tolerance) {
        const auto lookup = toleranceOf(row.index);
        EXPECT_EQ(lookup.status, row.status) << "tolerance of " << row.index;
        EXPECT_EQ(lookup.value, row.text) << "tolerance of " << row.index;
    }

    const std::vector<Row> temperature = {
        {-1, NoEntry, ""}, {0, Found, "+/- 250% ppm/K"}, {1, Found, "+/- 100% ppm/K"}, {2, Found, "+/- 50% ppm/K"},
        {3, InvalidColour, ""}, {4, Found, "+/- 25% ppm/K"}, {5, Found, "+/- 20% ppm/K"}, {6, Found, "+/- 10% ppm/K"},
        {7, Found, "+/- 5% ppm/K"}, {8, Found, "+/- 1% ppm/K"}, {9, InvalidColour, ""}, {10, InvalidColour, ""}, {11, InvalidColour, ""},
        {12, NoEntry, ""}, {99, NoEntry, ""},
    };
    for (const auto& row : temperature) {
        const auto lookup = temperatureCoefficientOf(row.index);
        EXPECT_EQ(lookup.status, row.status) << "temperature coefficient of " << row.index;
        EXPECT_EQ(lookup.value, row.text) << "temperature coefficient of " << row.index;
    }
}
