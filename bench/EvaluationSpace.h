#pragma once

// Every selection the six selectors can make, and the resistances the
// evaluation writes over them: what the evaluation benchmarks measure, with
// Google Benchmark (bench_evaluation.cpp) and with a plain timing loop that
// builds for other machines too (evaluation_timing.cpp).

#include "evaluation/EvaluateBands.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// Bands 1 and 2 offer indices -1 to 10, bands 3 to 6 -1 to 12.
inline constexpr int kLastDigitItem = 10;
inline constexpr int kLastFullItem = 12;
inline constexpr long kSelectionCount = 12L * 12 * 14 * 14 * 14 * 14;   // 5 531 904

template <typename Visit>
void forEachSelection(Visit visit)
{
    TBandSelection b{};
    for (b[0] = -1; b[0] <= kLastDigitItem; ++b[0])
        for (b[1] = -1; b[1] <= kLastDigitItem; ++b[1])
            for (b[2] = -1; b[2] <= kLastFullItem; ++b[2])
                for (b[3] = -1; b[3] <= kLastFullItem; ++b[3])
                    for (b[4] = -1; b[4] <= kLastFullItem; ++b[4])
                        for (b[5] = -1; b[5] <= kLastFullItem; ++b[5])
                            visit(b);
}

// The resistances the evaluation writes over the whole space, in the order it
// writes them (read back from its lines, written with a point): what snprintf
// is given to write as many numbers as there are selections.
inline const std::vector<double>& writtenResistances()
{
    static const std::vector<double> values = [] {
        class Collector : public TEvaluationOutput {
        public:
            std::vector<double> values;
            void ClearResults() override {}
            void ShowNotice(const std::string&) override {}
            void AddResultLine(const std::string& text) override
            {
                if (text.rfind("Opór-", 0) != 0)
                    return;
                // The label alone, where a wrong colour leaves no resistance.
                const auto start = text.find_first_not_of(' ', text.find('-') + 1);
                if (start != std::string::npos)
                    values.push_back(std::strtod(text.c_str() + start, nullptr));
            }
        } collector;
        forEachSelection([&collector](const TBandSelection& b) { EvaluateBands(b, collector, "."); });
        return std::move(collector.values);
    }();
    return values;
}

// As many numbers as there are selections, taken from the resistances above
// (from the start again once they run out), written through
// snprintf("%.15g"); returns how many characters it wrote.
inline long snprintfAsManyNumbers()
{
    const std::vector<double>& values = writtenResistances();
    char buffer[64];
    long written = 0;
    std::size_t next = 0;
    for (long i = 0; i < kSelectionCount; ++i) {
        written += std::snprintf(buffer, sizeof buffer, "%.15g", values[next]);
        if (++next == values.size())
            next = 0;
    }
    return written;
}
