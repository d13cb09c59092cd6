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

constexpr std::string_view kToleranceLabel = "Tolerancja-                                   ";
constexpr std::string_view kToleranceThreeBand = "Tolerancja-                                  +/- 20%";
constexpr std::string_view kTemperatureLabel = "Współczynnik temperaturowy-     ";
static_assert(kToleranceLabel.size() == std::string_view("Tolerancja-").size() + 35);
static_assert(kToleranceThreeBand.size() == std::string_view("Tolerancja-+/- 20%").size() + 34);
static_assert(kTemperatureLabel.size() == std::string_view("Współczynnik temperaturowy-").size() + 5);
constexpr std::string_view kMissingSelection = "Musisz wybrać wszystkie paski";

// The band's text, if it has one (an invalid colour or no entry has none).
std::string_view textOf(const Lookup<std::string_view>& entry)
{
    return entry.status == LookupStatus::Found ? entry.value : std::string_view();
}

// A text of a fixed label and what follows it, kept for the thread: the
// label is written once, and each evaluation writes only what follows it,
// so that nothing is allocated once each text has grown to its longest. The
// output is given the text for the call only (TEvaluationOutput says so).
class Line {
public:
    explicit Line(std::string_view label) : m_text(label), m_labelSize(label.size()) {}

    const std::string& operator()(std::string_view text = {}, std::string_view more = {})
    {
        m_text.resize(m_labelSize + text.size() + more.size());
        std::copy(more.begin(), more.end(), std::copy(text.begin(), text.end(), m_text.begin() + m_labelSize));
        return m_text;
    }

private:
    std::string m_text;
    std::size_t m_labelSize;
};

// An invalid colour is reported at once; a found value or no entry says nothing.
void reportInvalid(LookupStatus status, int band, TEvaluationOutput& output)
{
    thread_local Line wrongColour("Zły kolor paska ");
    if (status == LookupStatus::InvalidColour)
        output.ShowNotice(wrongColour(std::string_view("0123456").substr(static_cast<std::size_t>(band), 1)));
}

// The selection with each index outside its band's list made -1, nothing
// chosen; returns whether there was one.
bool normalise(const TBandSelection& selection, TBandSelection& bands)
{
    // The index of "Brak", the last item, in each band's list.
    static constexpr std::array<unsigned, 6> kLast = {kDigitListAbsent, kDigitListAbsent, kFullListAbsent,
                                                      kFullListAbsent,  kFullListAbsent,  kFullListAbsent};
    bool anyUnchosen = false;
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const int index = selection[i];
        const bool inList = static_cast<unsigned>(index) <= kLast[i];   // a negative index wraps above
        bands[i] = inList ? index : -1;
        anyUnchosen |= !inList;
    }
    return anyUnchosen;
}

// How many bands the resistor has: 3 to 6, the first three and then those up
// to the first "Brak"; 0 when one of the first three is "Brak", or a band
// after a "Brak" is not.
int bandCount(const TBandSelection& b)
{
    const bool has4 = b[3] != kFullListAbsent, has5 = b[4] != kFullListAbsent, has6 = b[5] != kFullListAbsent;
    if (b[0] == kDigitListAbsent || b[1] == kDigitListAbsent || b[2] == kFullListAbsent || (has5 && !has4)
        || (has6 && !has5))
        return 0;
    return 3 + has4 + has5 + has6;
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
    thread_local Line resistance43(kResistanceLabel43), resistance44(kResistanceLabel44);
    thread_local Line tolerance(kToleranceLabel), toleranceThreeBand(kToleranceThreeBand);
    thread_local Line temperature(kTemperatureLabel), missingSelection(kMissingSelection);
    output.ClearResults();

    TBandSelection b;
    const bool anyUnchosen = normalise(selection, b);
    const int count = bandCount(b);

    // The bands are looked up in their order, each wrong colour shown at once;
    // then the resistance line and the lines that follow it are written.
    if (count > 0) {
        // Five and six bands have a third digit; silver and gold are none.
        const bool threeDigits = count >= 5;
        const bool thirdIsDigit = !threeDigits || (b[2] >= -1 && b[2] <= 9);
        if (!thirdIsDigit)
            reportInvalid(LookupStatus::InvalidColour, 3, output);
        // Grey and white have no factor: on band 4 of five or six bands they
        // are as wrong as on band 3 of three or four.
        const int multiplierBand = threeDigits ? 4 : 3;
        const Lookup<double> factor = multiplierOf(b[multiplierBand - 1]);   // 0 where none is found
        reportInvalid(factor.status, multiplierBand, output);
        Lookup<std::string_view> toleranceEntry{LookupStatus::NoEntry};
        if (count > 3) {
            toleranceEntry = toleranceOf(b[multiplierBand]);
            reportInvalid(toleranceEntry.status, multiplierBand + 1, output);
        }
        Lookup<std::string_view> coefficient{LookupStatus::NoEntry};
        if (count == 6) {
            coefficient = temperatureCoefficientOf(b[5]);
            reportInvalid(coefficient.status, 6, output);
        }

        // A wrong colour on the multiplier band, or a third digit that is
        // none, leaves no resistance to write: its line is the label alone,
        // as the tolerance's is after a wrong tolerance colour. A "0" there
        // would read as the answer.
        Line& resistance = threeDigits ? resistance44 : resistance43;
        if (thirdIsDigit && factor.status != LookupStatus::InvalidColour) {
            const int digits = threeDigits ? b[0] * 100 + b[1] * 10 + b[2] : b[0] * 10 + b[1];   // N
            const std::string number = formatGeneral(digits * factor.value, separatorOrPoint(decimalSeparator));
            output.AddResultLine(resistance(number, count == 3 ? kUnitThreeBand : kUnit));
        } else {
            output.AddResultLine(resistance());
        }
        output.AddResultLine(count == 3 ? toleranceThreeBand() : tolerance(textOf(toleranceEntry)));
        if (count == 6)
            output.AddResultLine(temperature(textOf(coefficient)));
    }

    // The test for unchosen bands comes last, after the shape has written its
    // lines and shown its messages, and clears those lines again: the user
    // sees every band message first and this one last, over an empty view.
    // That order is intended; testing first would hide the band messages.
    if (anyUnchosen) {
        output.ClearResults();
        output.ShowNotice(missingSelection());
    }
}
