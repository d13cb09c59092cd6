// Drives the evaluation from outside any window: built from the evaluation's
// sources and this file alone, with nothing but the compiler.
#include "evaluation/EvaluateBands.h"

#include <iostream>

namespace {

class PrintingOutput : public TEvaluationOutput {
public:
    void ClearResults() override { std::cout << "clear\n"; }
    void AddResultLine(const std::string& text) override { std::cout << "line:" << text << "\n"; }
    void ShowNotice(const std::string& text) override { std::cout << "notice:" << text << "\n"; }
};

}  // namespace

int main()
{
    PrintingOutput output;
    // yellow, violet, gold on a three-band resistor, with a comma; then grey on band 3.
    EvaluateBands({4, 7, 11, 12, 12, 12}, output, ",");
    EvaluateBands({2, 2, 8, 11, 12, 12}, output);
    return 0;
}
