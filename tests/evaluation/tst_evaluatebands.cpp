#include "evaluation/EvaluateBands.h"

#include "tests/evaluation/RecordingOutput.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

enum : int {
    Unchosen = -1,
    Black = 0, Brown, Red, Orange, Yellow, Green, Blue, Violet, Grey, White, Silver, Gold,
};
constexpr int NoBand12 = 10;   // "Brak" on bands 1 and 2
constexpr int NoBand = 12;     // "Brak" on bands 3 to 6

const std::string R43 = "line:Opór-" + std::string(43, ' ');
const std::string R44 = "line:Opór-" + std::string(44, ' ');
const std::string T3 = "line:Tolerancja-" + std::string(34, ' ') + "+/- 20%";
const std::string T = "line:Tolerancja-" + std::string(35, ' ');
const std::string K = "line:Współczynnik temperaturowy-" + std::string(5, ' ');
const std::string Missing = "notice:Musisz wybrać wszystkie paski";
std::string wrong(int band) { return "notice:Zły kolor paska " + std::to_string(band); }

struct Case {
    const char* name;
    TBandSelection bands;
    const char* separator;
    std::vector<std::string> events;
};

std::vector<std::string> evaluate(const TBandSelection& bands, const char* separator = ".")
{
    RecordingOutput output;
    EvaluateBands(bands, output, separator);
    return output.events;
}

}  // namespace

TEST(EvaluateBands, Shapes)
{
    const std::vector<Case> cases = {
        {"three bands", {Brown, Black, Red, NoBand, NoBand, NoBand}, ".",
         {"clear", R43 + "1000 ohm", T3}},
        {"three bands, silver multiplier", {Yellow, Violet, Silver, NoBand, NoBand, NoBand}, ".",
         {"clear", R43 + "0.47 ohm", T3}},
        {"smallest value", {Black, Brown, Silver, NoBand, NoBand, NoBand}, ".",
         {"clear", R43 + "0.01 ohm", T3}},
        {"one zero after the separator", {Black, Green, Silver, NoBand, NoBand, NoBand}, ".",
         {"clear", R43 + "0.05 ohm", T3}},
        {"comma separator", {Yellow, Violet, Gold, NoBand, NoBand, NoBand}, ",",
         {"clear", R43 + "4,7 ohm", T3}},
        {"four bands", {Yellow, Violet, Red, Gold, NoBand, NoBand}, ".",
         {"clear", R43 + "4700  ohm", T + "+/- 5%"}},
        {"four bands, zero", {Black, Black, Red, Gold, NoBand, NoBand}, ".",
         {"clear", R43 + "0  ohm", T + "+/- 5%"}},
        {"four bands, orange tolerance", {Red, Red, Black, Orange, NoBand, NoBand}, ".",
         {"clear", R43 + "22  ohm", T + "+/- 15%"}},
        {"five bands", {Brown, Black, Black, Brown, Brown, NoBand}, ".",
         {"clear", R44 + "1000  ohm", T + "+/- 1%"}},
        {"five bands, largest value", {White, White, White, Violet, Brown, NoBand}, ".",
         {"clear", R44 + "9990000000  ohm", T + "+/- 1%"}},
        {"five bands, gold multiplier", {Brown, Black, Black, Gold, Silver, NoBand}, ",",
         {"clear", R44 + "10  ohm", T + "+/- 10%"}},
        {"six bands", {Brown, Black, Black, Brown, Brown, Brown}, ".",
         {"clear", R44 + "1000  ohm", T + "+/- 1%", K + "+/- 100% ppm/K"}},
        {"six bands, grey coefficient", {Green, Blue, Red, Silver, Violet, Grey}, ",",
         {"clear", R44 + "5,62  ohm", T + "+/- 0.1%", K + "+/- 1% ppm/K"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(evaluate(c.bands, c.separator), c.events) << c.name;
}

TEST(EvaluateBands, WrongColours)
{
    const std::vector<Case> cases = {
        {"grey multiplier, four bands", {Red, Red, Grey, Gold, NoBand, NoBand}, ".",
         {"clear", wrong(3), R43 + "0  ohm", T + "+/- 5%"}},
        {"white multiplier, three bands", {Red, Red, White, NoBand, NoBand, NoBand}, ".",
         {"clear", wrong(3), R43 + "0 ohm", T3}},
        {"black tolerance", {Red, Red, Red, Black, NoBand, NoBand}, ".",
         {"clear", wrong(4), R43 + "2200  ohm", T}},
        {"both bands of four wrong, in band order", {Red, Red, Grey, Yellow, NoBand, NoBand}, ".",
         {"clear", wrong(3), wrong(4), R43 + "0  ohm", T}},
        {"grey multiplier, five bands", {Red, Red, Red, Grey, Brown, NoBand}, ".",
         {"clear", wrong(4), R44 + "0  ohm", T + "+/- 1%"}},
        {"white multiplier, six bands", {Red, Red, Red, White, Brown, Black}, ".",
         {"clear", wrong(4), R44 + "0  ohm", T + "+/- 1%", K + "+/- 250% ppm/K"}},
        {"wrong tolerance, five bands", {Red, Red, Red, Black, Grey, NoBand}, ".",
         {"clear", wrong(5), R44 + "222  ohm", T}},
        {"orange coefficient", {Brown, Black, Black, Brown, Brown, Orange}, ".",
         {"clear", wrong(6), R44 + "1000  ohm", T + "+/- 1%", K}},
        {"silver digit, five bands", {Brown, Black, Silver, Black, Brown, NoBand}, ".",
         {"clear", wrong(3), R44 + "0  ohm", T + "+/- 1%"}},
        {"gold digit, six bands, every band wrong in order", {White, White, Gold, Grey, Yellow, Gold}, ".",
         {"clear", wrong(3), wrong(4), wrong(5), wrong(6), R44 + "0  ohm", T, K}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(evaluate(c.bands, c.separator), c.events) << c.name;
}

TEST(EvaluateBands, NoShapeShowsNothing)
{
    const std::vector<TBandSelection> noShape = {
        {NoBand12, Black, Red, Gold, NoBand, NoBand},
        {Brown, NoBand12, Red, Gold, NoBand, NoBand},
        {Brown, Black, NoBand, NoBand, NoBand, NoBand},
        {Brown, Black, Red, NoBand, Brown, NoBand},
        {Brown, Black, Red, NoBand, NoBand, Brown},
        {Brown, Black, Red, Brown, NoBand, Brown},
    };
    for (const auto& bands : noShape)
        EXPECT_EQ(evaluate(bands), std::vector<std::string>{"clear"});
}

TEST(EvaluateBands, UnchosenBands)
{
    // Whatever the shape wrote is cleared again, and the request to choose
    // every band comes once, last.
    const std::vector<Case> cases = {
        {"nothing chosen", {Unchosen, Unchosen, Unchosen, Unchosen, Unchosen, Unchosen}, ".",
         {"clear", R44 + "0  ohm", T, K, "clear", Missing}},
        {"band 1 unchosen, wrong tolerance first", {Unchosen, Red, Red, Black, NoBand, NoBand}, ".",
         {"clear", wrong(4), R43 + "-800  ohm", T, "clear", Missing}},
        {"unchosen multiplier gives negative zero", {Unchosen, Red, Unchosen, NoBand, NoBand, NoBand}, ".",
         {"clear", R43 + "0 ohm", T3, "clear", Missing}},
        {"last band unchosen", {Brown, Black, Black, Brown, Brown, Unchosen}, ".",
         {"clear", R44 + "1000  ohm", T + "+/- 1%", K, "clear", Missing}},
        {"no shape, unchosen band", {NoBand12, Unchosen, Red, NoBand, NoBand, NoBand}, ".",
         {"clear", "clear", Missing}},
        {"index above its list counts as unchosen", {Brown, Black, 13, NoBand, NoBand, NoBand}, ".",
         {"clear", R43 + "0 ohm", T3, "clear", Missing}},
        {"index 11 on band 1 counts as unchosen", {11, Black, Red, NoBand, NoBand, NoBand}, ".",
         {"clear", R43 + "-1000 ohm", T3, "clear", Missing}},
        {"index below -1 counts as unchosen", {Brown, -5, Red, Gold, NoBand, NoBand}, ".",
         {"clear", R43 + "900  ohm", T + "+/- 5%", "clear", Missing}},
    };
    for (const auto& c : cases) {
        RecordingOutput output;
        EvaluateBands(c.bands, output, c.separator);
        EXPECT_EQ(output.events, c.events) << c.name;
        EXPECT_THAT(output.visibleLines(), testing::IsEmpty()) << c.name;
    }
}

TEST(EvaluateBands, SeparatorThatIsNotOneCharacterGivesPoint)
{
    const TBandSelection bands = {Yellow, Violet, Gold, NoBand, NoBand, NoBand};
    for (const char* separator : {"", ",,", "\xC3", "ab"})
        EXPECT_EQ(evaluate(bands, separator)[1], R43 + "4.7 ohm") << "separator '" << separator << "'";
    EXPECT_EQ(evaluate(bands, "·")[1], R43 + "4·7 ohm");
}

TEST(EvaluateBands, KeepsNothingBetweenCalls)
{
    RecordingOutput first;
    EvaluateBands({Yellow, Violet, Red, Gold, NoBand, NoBand}, first);
    RecordingOutput second;
    EvaluateBands({Red, Red, Grey, Yellow, NoBand, NoBand}, second);
    EXPECT_EQ(second.events, (std::vector<std::string>{"clear", wrong(3), wrong(4), R43 + "0  ohm", T}));
}

// The resistance line is handed over in a string that the next evaluation
// writes again: an output that starts an evaluation while it holds a line
// must still read its own line afterwards.
TEST(EvaluateBands, EvaluationStartedFromInsideAnOutput)
{
    class NestingOutput : public RecordingOutput {
    public:
        RecordingOutput inner;
        void AddResultLine(const std::string& text) override
        {
            if (inner.events.empty())
                EvaluateBands({Brown, Black, Black, Red, Gold, NoBand}, inner);
            RecordingOutput::AddResultLine(text);
        }
    };
    NestingOutput outer;
    EvaluateBands({Brown, Black, Black, Brown, Brown, NoBand}, outer);
    EXPECT_EQ(outer.events, (std::vector<std::string>{"clear", R44 + "1000  ohm", T + "+/- 1%"}));
    EXPECT_EQ(outer.inner.events, (std::vector<std::string>{"clear", R44 + "10000  ohm", T + "+/- 5%"}));

    RecordingOutput after;
    EvaluateBands({Brown, Black, Black, Brown, Brown, NoBand}, after);
    EXPECT_EQ(after.events, outer.events);
}
