#include "evaluation/EvaluateBands.h"

#include "evaluation/BandColours.h"
#include "evaluation/NumberFormat.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace {

// "Opór-" and 43 spaces for three and four bands, 44 for five and six.
constexpr std::string_view kResistanceLabel43 = "Opór-                                           ";
constexpr std::string_view kResistanceLabel44 = "Opór-                                            ";
static_assert(kResistanceLabel43.size() == std::string_view("Opór-").size() + 43);
static_assert(kResistanceLabel44.size() == kResistanceLabel43.size() + 1);

// The three-band resistance line ends in " ohm", one space, and the longer
// shapes' in "  ohm", two: that is how the program has always written them,
// not a slip to be evened out.
constexpr std::string_view kUnitThreeBand = " ohm";
constexpr std::string_view kUnit = "  ohm";
static_assert(kUnitThreeBand.size() < kUnit.size());

// What each band index, from -1 to "Brak", means on each kind of band, and
// every other text the evaluation writes: built once from the colour tables.
struct Tables {
    struct Colour {
        LookupStatus multiplierStatus = LookupStatus::NoEntry;
        double multiplier = 0;   // M: the factor, else its start value 0
        LookupStatus toleranceStatus = LookupStatus::NoEntry;
        LookupStatus temperatureStatus = LookupStatus::NoEntry;
        // The label, then the band's text if it has one (an invalid colour or
        // no entry leaves the label alone).
        std::string toleranceLine;
        std::string temperatureLine;
    };
    std::array<Colour, kFullListAbsent + 2> byIndex;
    std::string toleranceLineThreeBand = "Tolerancja-" + std::string(34, ' ') + "+/- 20%";
    std::array<std::string, 7> wrongColour;   // by band number, 3 to 6
    std::string missingSelection = "Musisz wybrać wszystkie paski";

    Tables()
    {
        const std::string toleranceLabel = "Tolerancja-" + std::string(35, ' ');
        const std::string temperatureLabel = "Współczynnik temperaturowy-" + std::string(5, ' ');
        for (int index = -1; index <= kFullListAbsent; ++index) {
            Colour& c = byIndex[static_cast<std::size_t>(index + 1)];
            const Lookup<double> factor = multiplierOf(index);
            c.multiplierStatus = factor.status;
            if (factor.status == LookupStatus::Found)
                c.multiplier = factor.value;
            const Lookup<std::string_view> tolerance = toleranceOf(index);
            c.toleranceStatus = tolerance.status;
            c.toleranceLine = toleranceLabel;
            if (tolerance.status == LookupStatus::Found)
                c.toleranceLine += tolerance.value;
            const Lookup<std::string_view> coefficient = temperatureCoefficientOf(index);
            c.temperatureStatus = coefficient.status;
            c.temperatureLine = temperatureLabel;
            if (coefficient.status == LookupStatus::Found)
                c.temperatureLine += coefficient.value;
        }
        for (int band = 3; band <= 6; ++band)
            wrongColour[static_cast<std::size_t>(band)] = "Zły kolor paska " + std::to_string(band);
    }

    const Colour& colour(int index) const { return byIndex[static_cast<std::size_t>(index + 1)]; }
};

const Tables& tables()
{
    static const Tables built;
    return built;
}

// The label, the number and the unit, built in one string of a line's length.
void addResistanceLine(TEvaluationOutput& output, std::string_view label, double value,
                       std::string_view separator, std::string_view unitText)
{
    std::string line(label.size() + kLongestGeneralText + separator.size() + unitText.size(), '\0');
    char* end = std::copy(label.begin(), label.end(), line.data());
    end = writeGeneral(end, value, separator);
    end = std::copy(unitText.begin(), unitText.end(), end);
    line.resize(static_cast<std::size_t>(end - line.data()));
    output.AddResultLine(line);
}

enum class Shape { None, ThreeBand, FourBand, FiveBand, SixBand };

// Band number (1-based) to the index of "Brak" in that band's list.
constexpr int absentIndex(std::size_t band)
{
    return band <= 2 ? kDigitListAbsent : kFullListAbsent;
}

// The six indices, each outside its band's list counted as nothing chosen.
struct Bands {
    TBandSelection index;
    bool anyUnchosen = false;
};

Bands normalised(const TBandSelection& selection)
{
    static constexpr std::array<unsigned, 6> lastIndex = {
        kDigitListAbsent, kDigitListAbsent, kFullListAbsent, kFullListAbsent, kFullListAbsent, kFullListAbsent,
    };
    Bands bands;
    bool anyUnchosen = false;
    for (std::size_t i = 0; i < selection.size(); ++i) {
        const int index = selection[i];
        const bool inList = static_cast<unsigned>(index) <= lastIndex[i];   // a negative index wraps above
        bands.index[i] = inList ? index : -1;
        anyUnchosen |= !inList;
    }
    bands.anyUnchosen = anyUnchosen;
    return bands;
}

Shape shapeOf(const TBandSelection& b)
{
    auto absent = [&b](std::size_t band) { return b[band - 1] == absentIndex(band); };
    if (absent(1) || absent(2) || absent(3))
        return Shape::None;
    const bool p4 = !absent(4), p5 = !absent(5), p6 = !absent(6);
    if (!p4 && !p5 && !p6)
        return Shape::ThreeBand;
    if (p4 && !p5 && !p6)
        return Shape::FourBand;
    if (p4 && p5 && !p6)
        return Shape::FiveBand;
    if (p4 && p5 && p6)
        return Shape::SixBand;
    return Shape::None;
}

// An invalid colour is reported at once; a found value or no entry says nothing.
void reportInvalid(LookupStatus status, int band, const Tables& t, TEvaluationOutput& output)
{
    if (status == LookupStatus::InvalidColour)
        output.ShowNotice(t.wrongColour[static_cast<std::size_t>(band)]);
}

// Silver and gold are no digits: on a digit band they are a wrong colour.
bool isDigitOrUnchosen(int index)
{
    return index >= -1 && index <= 9;
}

}  // namespace

// The one place of the rule for the decimal separator: the regional setting
// when it is exactly one character (one UTF-8 sequence), otherwise a point.
std::string_view separatorOrPoint(std::string_view separator)
{
    if (separator.empty())
        return ".";
    const auto lead = static_cast<unsigned char>(separator[0]);
    std::size_t length = 0;
    if (lead < 0x80)
        length = 1;
    else if ((lead & 0xE0) == 0xC0)
        length = 2;
    else if ((lead & 0xF0) == 0xE0)
        length = 3;
    else if ((lead & 0xF8) == 0xF0)
        length = 4;
    if (length == 0 || separator.size() != length)
        return ".";
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(separator[i]) & 0xC0) != 0x80)
            return ".";
    }
    return separator;
}

void EvaluateBands(const TBandSelection& selection, TEvaluationOutput& output,
                   std::string_view decimalSeparator)
{
    output.ClearResults();

    const Bands bands = normalised(selection);
    const TBandSelection& b = bands.index;
    const std::string_view separator = separatorOrPoint(decimalSeparator);
    const Tables& t = tables();

    // Each shape looks its bands up (showing any wrong colour at once), then
    // writes the resistance line and the lines that follow it.
    const Shape shape = shapeOf(b);
    int digits = 0;                  // N
    double multiplier = 0;           // M
    std::string_view label = kResistanceLabel43;
    std::string_view unitText = kUnit;
    std::array<const std::string*, 2> following{};
    switch (shape) {
    case Shape::None:
        break;
    case Shape::ThreeBand: {
        const Tables::Colour& band3 = t.colour(b[2]);
        reportInvalid(band3.multiplierStatus, 3, t, output);
        multiplier = band3.multiplier;
        digits = b[0] * 10 + b[1];
        unitText = kUnitThreeBand;
        following[0] = &t.toleranceLineThreeBand;
        break;
    }
    case Shape::FourBand: {
        const Tables::Colour& band3 = t.colour(b[2]);
        const Tables::Colour& band4 = t.colour(b[3]);
        reportInvalid(band3.multiplierStatus, 3, t, output);
        reportInvalid(band4.toleranceStatus, 4, t, output);
        multiplier = band3.multiplier;
        digits = b[0] * 10 + b[1];
        following[0] = &band4.toleranceLine;
        break;
    }
    case Shape::FiveBand:
    case Shape::SixBand: {
        const Tables::Colour& band4 = t.colour(b[3]);
        const Tables::Colour& band5 = t.colour(b[4]);
        const bool thirdIsDigit = isDigitOrUnchosen(b[2]);
        if (!thirdIsDigit)
            output.ShowNotice(t.wrongColour[3]);
        // Grey and white have no factor: on band 4 they are as wrong as on band 3
        // of the shorter shapes.
        reportInvalid(band4.multiplierStatus, 4, t, output);
        reportInvalid(band5.toleranceStatus, 5, t, output);
        if (shape == Shape::SixBand) {
            const Tables::Colour& band6 = t.colour(b[5]);
            reportInvalid(band6.temperatureStatus, 6, t, output);
            following[1] = &band6.temperatureLine;
        }
        multiplier = thirdIsDigit ? band4.multiplier : 0;
        digits = b[0] * 100 + b[1] * 10 + b[2];
        label = kResistanceLabel44;
        following[0] = &band5.toleranceLine;
        break;
    }
    }
    if (shape != Shape::None) {
        addResistanceLine(output, label, digits * multiplier, separator, unitText);
        for (const std::string* line : following) {
            if (line)
                output.AddResultLine(*line);
        }
    }

    // The test for unchosen bands comes last, after the shape has written its
    // lines and shown its messages, and clears those lines again: the user
    // sees every band message first and this one last, over an empty view.
    // That order is intended; testing first would hide the band messages.
    if (bands.anyUnchosen) {
        output.ClearResults();
        output.ShowNotice(t.missingSelection);
    }
}
