/*
 * Runs EvaluateBands on chosen selections and compares everything it sends to its output, in
 * order, with a written-out list of events. The tables cover the shapes of three to six bands,
 * wrong colours, selections that form no shape, and unchosen bands; further tests cover the
 * separator and state kept between calls. The last test goes through all selections the selectors
 * can make and compares the resistance line alone with a model built on expectedText. The expected
 * lines are put together from shared label strings, so a change of label or padding is made there
 * once.
 */
#include "evaluation/EvaluateBands.h"

#include "tests/evaluation/ExactDecimal.h"
#include "tests/evaluation/RecordingOutput.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace {

// Plain int underneath and unscoped, so the names can stand directly in a TBandSelection. Silver
// and NoBand12 are both 10: the number is silver on bands 3 to 6 but "Brak" on bands 1 and 2, so
// Silver must not be used for a digit on the first two.
enum : int {
    Unchosen = -1,
    Black = 0, Brown, Red, Orange, Yellow, Green, Blue, Violet, Grey, White, Silver, Gold,
    NoBand12 = 10,   // "Brak" on bands 1 and 2
    NoBand = 12,     // "Brak" on bands 3 to 6
};

// The label as the recorder stores it, "line:" included. Three and four bands are padded with 43
// spaces, five and six with 44.
const std::string kR43 = "line:Opór-" + std::string(43, ' ');
const std::string kR44 = "line:Opór-" + std::string(44, ' ');
// Three bands have no tolerance band and get 20%, after 34 spaces; kT below has 35 and is followed
// by the text looked up, or by nothing when there is none.
const std::string kT3 = "line:Tolerancja-" + std::string(34, ' ') + "+/- 20%";
const std::string kT = "line:Tolerancja-" + std::string(35, ' ');
const std::string kK = "line:Współczynnik temperaturowy-" + std::string(5, ' ');
const std::string kMissing = "notice:Musisz wybrać wszystkie paski";
std::string wrong(int band) { return "notice:Zły kolor paska " + std::to_string(band); }

struct Case {
    const char* name;
    TBandSelection bands;
    const char* separator;
    // The complete sequence, compared as a whole: an extra, missing or reordered event fails the
    // case.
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
    // The number is the digits times the multiplier: yellow, violet, silver is 47 x 0.01 = 0.47,
    // and green, blue, red, silver is 562 x 0.01 = 5.62. Three bands write one space before "ohm",
    // the longer shapes two, and the texts must keep that difference.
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
    // The notices come after the first clear and before any result line, in band order. A wrong
    // colour spoils just its own line: a black tolerance still leaves 22 x 100 = 2200 to be
    // written, and the tolerance line remains as a bare label.
    const std::vector<Case> cases = {
        // No resistance can be read: its line is the label alone.
        {"grey multiplier, four bands", {Red, Red, Grey, Gold, NoBand, NoBand}, ".",
         {"clear", wrong(3), kR43, kT + "+/- 5%"}},
        {"white multiplier, three bands", {Red, Red, White, NoBand, NoBand, NoBand}, ",",
         {"clear", wrong(3), kR43, kT3}},
        {"black tolerance", {Red, Red, Red, Black, NoBand, NoBand}, ".",
         {"clear", wrong(4), kR43 + "2200  ohm", kT}},
        {"both bands of four wrong, in band order", {Red, Red, Grey, Yellow, NoBand, NoBand}, ".",
         {"clear", wrong(3), wrong(4), kR43, kT}},
        {"grey multiplier, five bands", {Red, Red, Red, Grey, Brown, NoBand}, ".",
         {"clear", wrong(4), kR44, kT + "+/- 1%"}},
        {"white multiplier, six bands", {Red, Red, Red, White, Brown, Black}, ".",
         {"clear", wrong(4), kR44, kT + "+/- 1%", kK + "+/- 250% ppm/K"}},
        {"wrong tolerance, five bands", {Red, Red, Red, Black, Grey, NoBand}, ".",
         {"clear", wrong(5), kR44 + "222  ohm", kT}},
        {"orange coefficient", {Brown, Black, Black, Brown, Brown, Orange}, ".",
         {"clear", wrong(6), kR44 + "1000  ohm", kT + "+/- 1%", kK}},
        {"silver digit, five bands", {Brown, Black, Silver, Black, Brown, NoBand}, ".",
         {"clear", wrong(3), kR44, kT + "+/- 1%"}},
        {"gold digit, six bands, every band wrong in order", {White, White, Gold, Grey, Yellow, Gold}, ".",
         {"clear", wrong(3), wrong(4), wrong(5), wrong(6), kR44, kT, kK}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(evaluate(c.bands, c.separator), c.events) << c.name;
}

TEST(EvaluateBands, NoShapeShowsNothing)
{
    // "Brak" on any of bands 1 to 3 rules out a shape, and so does a gap: in the last row band 5
    // is absent while band 6 has a colour. The output is then cleared and nothing else follows,
    // not even a notice.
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

// A character of each UTF-8 length is kept; one byte short of it, or a
// lead byte followed by no continuation byte, is no character.
TEST(EvaluateBands, SeparatorThatIsNotOneCharacterGivesPoint)
{
    const TBandSelection bands = {Yellow, Violet, Gold, NoBand, NoBand, NoBand};
    // The literals are split before "A" because a hex escape takes in all the hex digits that
    // follow it: "\xC3A" would be read as one number, not as a byte and a letter.
    const struct {
        const char* separator;
        const char* written;
    } cases[] = {
        {"", "."}, {",,", "."}, {"ab", "."},
        {"\xC2\xB7", "\xC2\xB7"}, {"\xC3", "."}, {"\xC3" "A", "."},
        {"\xE2\x8E\x96", "\xE2\x8E\x96"}, {"\xE2\x8E", "."}, {"\xE2\x8E" "A", "."},
        {"\xF0\x9F\x92\xA0", "\xF0\x9F\x92\xA0"}, {"\xF0\x9F\x92", "."}, {"\xF0\x9F\x92" "A", "."},
    };
    // Event 0 is the clear, so event 1 is the resistance line: 47 x 0.1 = 4.7 with the separator
    // in the middle.
    for (const auto& [separator, written] : cases)
        EXPECT_EQ(evaluate(bands, separator)[1], kR43 + "4" + written + "7 ohm") << "separator '" << separator << "'";
}

TEST(EvaluateBands, KeepsNothingBetweenCalls)
{
    // The first selection gives 4700 and 5%, the second neither a resistance nor a tolerance.
    // Anything carried over would therefore show up behind the second call's bare labels.
    RecordingOutput first;
    EvaluateBands({Yellow, Violet, Red, Gold, NoBand, NoBand}, first);
    RecordingOutput second;
    EvaluateBands({Red, Red, Grey, Yellow, NoBand, NoBand}, second);
    EXPECT_EQ(second.events, (std::vector<std::string>{"clear", wrong(3), wrong(4), kR43, kT}));
}

// The resistance line of every selection the six selectors can make (bands
// 1 and 2 from -1 to "Brak", bands 3 to 6 likewise), with a point and with a
// comma, against a model of the steps that forms the product in extended
// precision and writes it the slow way: the lines must be the same to the
// letter.
TEST(EvaluateBands, EverySelectionAsInExtendedPrecision)
{
    // Bands 1 and 2 give N from -11 to 99, bands 1 to 3 from -111 to 1001;
    // the texts of N x M by N and by the multiplier's band index (-1 to 12).
    constexpr int kLowestN = -111;
    using Texts = std::vector<std::array<std::string, 14>>;
    // Worked out once for each separator, since expectedText is slow: 1113 x 14 texts serve the 12
    // x 12 x 14 x 14 x 14 x 14 selections, over five million.
    auto numberTexts = [](const char* separator) {
        Texts texts(1001 - kLowestN + 1);
        for (int n = kLowestN; n <= 1001; ++n) {
            for (int index = -1; index <= NoBand; ++index) {
                // The range is tested before the table is read, as -1 and 12 lie outside its
                // twelve entries. Grey and white get factor 0 here too, but expectedLine returns
                // before it would read their texts.
                const bool found = index >= 0 && index < 12 && kExtendedFactors[index];
                const long double factor = found ? *kExtendedFactors[index] : 0.0L;
                texts[n - kLowestN][index + 1] = expectedText(n * factor, separator, Ties::Up);
            }
        }
        return texts;
    };
    // No value means that no resistance line may be written at all; a bare label means that the
    // line is there but without a number.
    auto expectedLine = [](const TBandSelection& b, const Texts& numberText) -> std::optional<std::string> {
        auto absent = [&b](int band) { return b[band - 1] == (band <= 2 ? NoBand12 : NoBand); };
        if (absent(1) || absent(2) || absent(3))
            return std::nullopt;
        // Counts the bands present without a break from band 3 on. With band 4 absent and band 5
        // brown the count stays 3, and the loop after it finds band 5 and rejects the selection.
        int count = 3;
        while (count < 6 && !absent(count + 1))
            ++count;
        for (int band = count + 1; band <= 6; ++band) {
            if (!absent(band))
                return std::nullopt;
        }
        // Grey and white have no factor; silver and gold on band 3 of five
        // or six bands are no digit: then there is no resistance to write.
        const int multiplier = count <= 4 ? b[2] : b[3];
        const bool known = multiplier != Grey && multiplier != White && (count <= 4 || (b[2] != Silver && b[2] != Gold));
        // Drops the "line:" prefix, which the recorder adds and ResistanceLine does not.
        const std::string label = (count <= 4 ? kR43 : kR44).substr(5);
        if (!known)
            return label;
        // Unchosen bands go in as the -1 they hold. Bands -1, 2, 2 give n = -8, row 103, and
        // column 3, whose text is "-800".
        const int n = count <= 4 ? b[0] * 10 + b[1] : b[0] * 100 + b[1] * 10 + b[2];
        return label + numberText[n - kLowestN][multiplier + 1] + (count == 3 ? " ohm" : "  ohm");
    };

    class ResistanceLine : public TEvaluationOutput {
    public:
        std::optional<std::string> line;
        // Clearing is ignored on purpose: with an unchosen band the line is written and then
        // cleared again, and it must still be there to compare.
        void ClearResults() override {}
        void ShowNotice(const std::string&) override {}
        void AddResultLine(const std::string& text) override
        {
            if (text.starts_with("Opór-"))
                line = text;
        }
    } output;
    for (const char* separator : {".", ","}) {
        const Texts numberText = numberTexts(separator);
        TBandSelection b{};
        for (b[0] = -1; b[0] <= NoBand12; ++b[0])
            for (b[1] = -1; b[1] <= NoBand12; ++b[1])
                for (b[2] = -1; b[2] <= NoBand; ++b[2])
                    for (b[3] = -1; b[3] <= NoBand; ++b[3])
                        for (b[4] = -1; b[4] <= NoBand; ++b[4])
                            for (b[5] = -1; b[5] <= NoBand; ++b[5]) {
                                // The same output serves all calls, so without this a selection
                                // that writes no resistance line would still show the one before
                                // it.
                                output.line.reset();
                                EvaluateBands(b, output, separator);
                                // Stops at the first difference, which the message names by its
                                // six indices, rather than reporting what could be millions of
                                // them.
                                ASSERT_EQ(output.line, expectedLine(b, numberText))
                                    << b[0] << ' ' << b[1] << ' ' << b[2] << ' ' << b[3] << ' ' << b[4] << ' '
                                    << b[5] << " with '" << separator << "'";
                            }
    }
}
