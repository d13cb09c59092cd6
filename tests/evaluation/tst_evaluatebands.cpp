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
    NoBand12 = 10,   // "Brak" on bands 1 and 2
    NoBand = 12,     // "Brak" on bands 3 to 6
};

const std::string kR43 = "line:Opór-" + std::string(43, ' ');
const std::string kR44 = "line:Opór-" + std::string(44, ' ');
const std::string kT3 = "line:Tolerancja-" + std::string(34, ' ') + "+/- 20%";
const std::string kT = "line:Tolerancja-" + std::string(35, ' ');
const std::string kK = "line:Współczynnik temperaturowy-" + std::string(5, ' ');
const std::string kMissing = "notice:Musisz wybrać wszystkie paski";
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
         {"clear", kR43 + "1000 ohm", kT3}},
        {"three bands, silver multiplier", {Yellow, Violet, Silver, NoBand, NoBand, NoBand}, ".",
         {"clear", kR43 + "0.47 ohm", kT3}},
        {"smallest value", {Black, Brown, Silver, NoBand, NoBand, NoBand}, ".",
         {"clear", kR43 + "0.01 ohm", kT3}},
        {"one zero after the separator", {Black, Green, Silver, NoBand, NoBand, NoBand}, ".",
         {"clear", kR43 + "0.05 ohm", kT3}},
        {"comma separator", {Yellow, Violet, Gold, NoBand, NoBand, NoBand}, ",",
         {"clear", kR43 + "4,7 ohm", kT3}},
        {"four bands", {Yellow, Violet, Red, Gold, NoBand, NoBand}, ".",
         {"clear", kR43 + "4700  ohm", kT + "+/- 5%"}},
        {"four bands, zero", {Black, Black, Red, Gold, NoBand, NoBand}, ".",
         {"clear", kR43 + "0  ohm", kT + "+/- 5%"}},
        {"four bands, orange tolerance", {Red, Red, Black, Orange, NoBand, NoBand}, ".",
         {"clear", kR43 + "22  ohm", kT + "+/- 15%"}},
        {"five bands", {Brown, Black, Black, Brown, Brown, NoBand}, ".",
         {"clear", kR44 + "1000  ohm", kT + "+/- 1%"}},
        {"five bands, largest value", {White, White, White, Violet, Brown, NoBand}, ".",
         {"clear", kR44 + "9990000000  ohm", kT + "+/- 1%"}},
        {"five bands, gold multiplier", {Brown, Black, Black, Gold, Silver, NoBand}, ",",
         {"clear", kR44 + "10  ohm", kT + "+/- 10%"}},
        {"six bands", {Brown, Black, Black, Brown, Brown, Brown}, ".",
         {"clear", kR44 + "1000  ohm", kT + "+/- 1%", kK + "+/- 100% ppm/K"}},
        {"six bands, grey coefficient", {Green, Blue, Red, Silver, Violet, Grey}, ",",
         {"clear", kR44 + "5,62  ohm", kT + "+/- 0.1%", kK + "+/- 1% ppm/K"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(evaluate(c.bands, c.separator), c.events) << c.name;
}

TEST(EvaluateBands, WrongColours)
{
    const std::vector<Case> cases = {
        {"grey multiplier, four bands", {Red, Red, Grey, Gold, NoBand, NoBand}, ".",
         {"clear", wrong(3), kR43 + "0  ohm", kT + "+/- 5%"}},
        {"white multiplier, three bands", {Red, Red, White, NoBand, NoBand, NoBand}, ".",
         {"clear", wrong(3), kR43 + "0 ohm", kT3}},
        {"black tolerance", {Red, Red, Red, Black, NoBand, NoBand}, ".",
         {"clear", wrong(4), kR43 + "2200  ohm", kT}},
        {"both bands of four wrong, in band order", {Red, Red, Grey, Yellow, NoBand, NoBand}, ".",
         {"clear", wrong(3), wrong(4), kR43 + "0  ohm", kT}},
        {"grey multiplier, five bands", {Red, Red, Red, Grey, Brown, NoBand}, ".",
         {"clear", wrong(4), kR44 + "0  ohm", kT + "+/- 1%"}},
        {"white multiplier, six bands", {Red, Red, Red, White, Brown, Black}, ".",
         {"clear", wrong(4), kR44 + "0  ohm", kT + "+/- 1%", kK + "+/- 250% ppm/K"}},
        {"wrong tolerance, five bands", {Red, Red, Red, Black, Grey, NoBand}, ".",
         {"clear", wrong(5), kR44 + "222  ohm", kT}},
        {"orange coefficient", {Brown, Black, Black, Brown, Brown, Orange}, ".",
         {"clear", wrong(6), kR44 + "1000  ohm", kT + "+/- 1%", kK}},
        {"silver digit, five bands", {Brown, Black, Silver, Black, Brown, NoBand}, ".",
         {"clear", wrong(3), kR44 + "0  ohm", kT + "+/- 1%"}},
        {"gold digit, six bands, every band wrong in order", {White, White, Gold, Grey, Yellow, Gold}, ".",
         {"clear", wrong(3), wrong(4), wrong(5), wrong(6), kR44 + "0  ohm", kT, kK}},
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
         {"clear", kR44 + "0  ohm", kT, kK, "clear", kMissing}},
        {"band 1 unchosen, wrong tolerance first", {Unchosen, Red, Red, Black, NoBand, NoBand}, ".",
         {"clear", wrong(4), kR43 + "-800  ohm", kT, "clear", kMissing}},
        {"unchosen multiplier gives negative zero", {Unchosen, Red, Unchosen, NoBand, NoBand, NoBand}, ".",
         {"clear", kR43 + "0 ohm", kT3, "clear", kMissing}},
        {"last band unchosen", {Brown, Black, Black, Brown, Brown, Unchosen}, ".",
         {"clear", kR44 + "1000  ohm", kT + "+/- 1%", kK, "clear", kMissing}},
        {"no shape, unchosen band", {NoBand12, Unchosen, Red, NoBand, NoBand, NoBand}, ".",
         {"clear", "clear", kMissing}},
        {"index above its list counts as unchosen", {Brown, Black, 13, NoBand, NoBand, NoBand}, ".",
         {"clear", kR43 + "0 ohm", kT3, "clear", kMissing}},
        {"index 11 on band 1 counts as unchosen", {11, Black, Red, NoBand, NoBand, NoBand}, ".",
         {"clear", kR43 + "-1000 ohm", kT3, "clear", kMissing}},
        {"index below -1 counts as unchosen", {Brown, -5, Red, Gold, NoBand, NoBand}, ".",
         {"clear", kR43 + "900  ohm", kT + "+/- 5%", "clear", kMissing}},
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
        EXPECT_EQ(evaluate(bands, separator)[1], kR43 + "4.7 ohm") << "separator '" << separator << "'";
    EXPECT_EQ(evaluate(bands, "·")[1], kR43 + "4·7 ohm");
}

TEST(EvaluateBands, KeepsNothingBetweenCalls)
{
    RecordingOutput first;
    EvaluateBands({Yellow, Violet, Red, Gold, NoBand, NoBand}, first);
    RecordingOutput second;
    EvaluateBands({Red, Red, Grey, Yellow, NoBand, NoBand}, second);
    EXPECT_EQ(second.events, (std::vector<std::string>{"clear", wrong(3), wrong(4), kR43 + "0  ohm", kT}));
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
    EXPECT_EQ(outer.events, (std::vector<std::string>{"clear", kR44 + "1000  ohm", kT + "+/- 1%"}));
    EXPECT_EQ(outer.inner.events, (std::vector<std::string>{"clear", kR44 + "10000  ohm", kT + "+/- 5%"}));

    RecordingOutput after;
    EvaluateBands({Brown, Black, Black, Brown, Brown, NoBand}, after);
    EXPECT_EQ(after.events, outer.events);
}
