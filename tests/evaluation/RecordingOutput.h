#pragma once

#include "evaluation/EvaluateBands.h"

#include <string>
#include <vector>

// Records what an evaluation does to its output, in order: "clear",
// "line:<text>" and "notice:<text>".
class RecordingOutput : public TEvaluationOutput {
public:
    std::vector<std::string> events;

    void ClearResults() override { events.push_back("clear"); }
    void AddResultLine(const std::string& text) override { events.push_back("line:" + text); }
    void ShowNotice(const std::string& text) override { events.push_back("notice:" + text); }

    // What the result view holds at the end.
    std::vector<std::string> visibleLines() const
    {
        std::vector<std::string> lines;
        for (const auto& event : events) {
            if (event == "clear")
                lines.clear();
            else if (event.rfind("line:", 0) == 0)
                lines.push_back(event.substr(5));
        }
        return lines;
    }
};
