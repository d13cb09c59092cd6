#include "EvaluateBands.h"

#include "BandColours.h"
#include "NumberFormat.h"

#include <cstddef>
#include <string>

namespace {

const std::string resistanceLabel43 = "Opór-" + std::string(43, ' ');
const std::string resistanceLabel44 = "Opór-" + std::string(44, ' ');
const std::string toleranceLineThreeBand = "Tolerancja-" + std::string(34, ' ') + "+/- 20%";
const std::string toleranceLabel = "Tolerancja-" + std::string(35, ' ');
const std::string temperatureLabel = "Współczynnik temperaturowy-" + std::string(5, ' ');
const std::string missingSelection = "Musisz wybrać wszystkie paski";

std::string wrongColour(int band)
{
    return "Zły kolor paska " + std::to_string(band);
}

enum class Shape { None, ThreeBand, FourBand, FiveBand, SixBand };

// Band number (1-based) to the index of "Brak" in that band's list.
int absentIndex(std::size_t band)
{
    return band <= 2 ? DigitListAbsent : FullListAbsent;
}

// An index outside its band's list counts as nothing chosen.
TBandSelection normalised(const TBandSelection& selection)
{
    TBandSelection bands = selection;
    for (std::size_t i = 0; i < bands.size(); ++i) {
        if (bands[i] < -1 || bands[i] > absentIndex(i + 1))
            bands[i] = -1;
    }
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

// Applies a lookup to a working value: a found value replaces it, an invalid
// colour is reported at once, no entry changes nothing.
template <typename T, typename Value>
void take(const Lookup<T>& lookup, Value& value, int band, TEvaluationOutput& output)
{
    switch (lookup.status) {
    case LookupStatus::Found:
        value = lookup.value;
        return;
    case LookupStatus::InvalidColour:
        output.ShowNotice(wrongColour(band));
        return;
    case LookupStatus::NoEntry:
        return;
    }
}

// Silver and gold are no digits: on a digit band they are a wrong colour.
bool isDigitOrUnchosen(int index)
{
    return index >= -1 && index <= 9;
}

// The decimal separator must be one UTF-8 character; anything else gives a point.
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

}  // namespace

void EvaluateBands(const TBandSelection& selection, TEvaluationOutput& output,
                   std::string_view decimalSeparator)
{
    output.ClearResults();

    const TBandSelection b = normalised(selection);
    const std::string_view separator = separatorOrPoint(decimalSeparator);
    long double multiplier = 0;
    std::string tolerance;
    std::string temperatureCoefficient;

    auto resistanceText = [&](int digits) {
        return FormatGeneral(static_cast<long double>(digits) * multiplier, separator);
    };

    switch (shapeOf(b)) {
    case Shape::None:
        break;
    case Shape::ThreeBand:
        take(MultiplierOf(b[2]), multiplier, 3, output);
        output.AddResultLine(resistanceLabel43 + resistanceText(b[0] * 10 + b[1]) + " ohm");
        output.AddResultLine(toleranceLineThreeBand);
        break;
    case Shape::FourBand:
        take(MultiplierOf(b[2]), multiplier, 3, output);
        take(ToleranceOf(b[3]), tolerance, 4, output);
        output.AddResultLine(resistanceLabel43 + resistanceText(b[0] * 10 + b[1]) + "  ohm");
        output.AddResultLine(toleranceLabel + tolerance);
        break;
    case Shape::FiveBand:
    case Shape::SixBand: {
        const bool sixBands = shapeOf(b) == Shape::SixBand;
        const bool thirdIsDigit = isDigitOrUnchosen(b[2]);
        if (!thirdIsDigit)
            output.ShowNotice(wrongColour(3));
        // Grey and white have no factor: on band 4 they are as wrong as on band 3
        // of the shorter shapes.
        take(MultiplierOf(b[3]), multiplier, 4, output);
        take(ToleranceOf(b[4]), tolerance, 5, output);
        if (sixBands)
            take(TemperatureCoefficientOf(b[5]), temperatureCoefficient, 6, output);
        if (!thirdIsDigit)
            multiplier = 0;
        output.AddResultLine(resistanceLabel44 + resistanceText(b[0] * 100 + b[1] * 10 + b[2]) + "  ohm");
        output.AddResultLine(toleranceLabel + tolerance);
        if (sixBands)
            output.AddResultLine(temperatureLabel + temperatureCoefficient);
        break;
    }
    }

    for (int band : b) {
        if (band == -1) {
            output.ClearResults();
            output.ShowNotice(missingSelection);
            break;
        }
    }
}
