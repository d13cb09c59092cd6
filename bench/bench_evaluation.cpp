// How long one press of "OK" spends in the evaluation, and in writing numbers.
#include "EvaluateBands.h"
#include "NumberFormat.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

class CountingOutput : public TEvaluationOutput {
public:
    std::size_t bytes = 0;
    void ClearResults() override {}
    void AddResultLine(const std::string& text) override { bytes += text.size(); }
    void ShowNotice(const std::string& text) override { bytes += text.size(); }
};

void sixBands(benchmark::State& state)
{
    CountingOutput output;
    for (auto _ : state)
        EvaluateBands({5, 6, 2, 10, 7, 8}, output, ",");
    benchmark::DoNotOptimize(output.bytes);
}
BENCHMARK(sixBands);

void formatResistance(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatGeneral(47 * 0.01L, "."));
}
BENCHMARK(formatResistance);

void formatExtreme(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatGeneral(1e-4900L, "."));
}
BENCHMARK(formatExtreme);

}  // namespace
