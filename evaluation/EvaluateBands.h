#pragma once

#include <array>
#include <string>
#include <string_view>

// Six band choices, band 1 first. Each is the item index in that band's
// colour list, or -1 when nothing is chosen.
using TBandSelection = std::array<int, 6>;

// What the evaluation needs from the window that shows its results. A text
// is the output's for the call only: it keeps a copy, not the reference.
class TEvaluationOutput {
public:
    virtual ~TEvaluationOutput() = default;
    virtual void ClearResults() = 0;
    virtual void AddResultLine(const std::string& text) = 0;   // UTF-8
    virtual void ShowNotice(const std::string& text) = 0;      // UTF-8
};

// Reads the resistor's value, tolerance and temperature coefficient from the
// six bands and writes them to the output; wrong colours and unchosen bands
// are reported through ShowNotice. decimalSeparator is what the regional
// settings give as the decimal point (UTF-8): the number uses it when it is
// exactly one character, otherwise a point.
void EvaluateBands(const TBandSelection& selection, TEvaluationOutput& output,
                   std::string_view decimalSeparator = ".");

// The separator that numbers are written with: the given one when it is
// exactly one character (one UTF-8 sequence), otherwise a point.
std::string_view separatorOrPoint(std::string_view separator);
