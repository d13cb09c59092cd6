// How long the evaluation takes over every selection the six selectors can
// make (and how many allocations it makes there), next to what printf would
// take merely to write as many numbers; and how long one press of "OK" and
// one number take.
//
// The ratio of the first two is printed at the end of the run:
//   bench_evaluation --benchmark_filter='wholeSpace|snprintfReference'
//       --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include "bench/EvaluationSpace.h"
#include "evaluation/EvaluateBands.h"
#include "evaluation/NumberFormat.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

// Every allocation of the program is counted, so that the benchmark over all
// selections can say how many it made.
namespace {
std::atomic<long> allocations{0};
}  // namespace

// Not inlined, so that the compiler pairs each new with a delete, and not the
// malloc() and free() inside them, which it would call a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* memory) noexcept
{
    std::free(memory);
}

[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace {

// Takes every text and does nothing with it, in a way the compiler must keep.
class NullOutput : public TEvaluationOutput {
public:
    void ClearResults() override { benchmark::ClobberMemory(); }
    void AddResultLine(const std::string& text) override { benchmark::DoNotOptimize(text); }
    void ShowNotice(const std::string& text) override { benchmark::DoNotOptimize(text); }
};

void wholeSpace(benchmark::State& state)
{
    NullOutput output;
    EvaluateBands({1, 0, 2, 12, 12, 12}, output, ",");   // a first run, outside the timing
    long allocated = 0;
    for (auto _ : state) {
        const long before = allocations.load(std::memory_order_relaxed);
        forEachSelection([&output](const TBandSelection& b) { EvaluateBands(b, output, ","); });
        allocated += allocations.load(std::memory_order_relaxed) - before;
    }
    state.SetItemsProcessed(state.iterations() * kSelectionCount);
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocated), benchmark::Counter::kAvgIterations);
}
BENCHMARK(wholeSpace)->Unit(benchmark::kMillisecond);

// snprintf("%.15g") writing as many numbers, from the resistances above.
void snprintfReference(benchmark::State& state)
{
    writtenResistances();
    for (auto _ : state)
        benchmark::DoNotOptimize(snprintfAsManyNumbers());
    state.SetItemsProcessed(state.iterations() * kSelectionCount);
    state.counters["resistances"] = static_cast<double>(writtenResistances().size());
}
BENCHMARK(snprintfReference)->Unit(benchmark::kMillisecond);

void sixBands(benchmark::State& state)
{
    NullOutput output;
    for (auto _ : state)
        EvaluateBands({5, 6, 2, 10, 7, 8}, output, ",");
}
BENCHMARK(sixBands);

void formatResistance(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(formatGeneral(47 * 0.01, "."));
}
BENCHMARK(formatResistance);

void formatExtreme(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(formatGeneral(-1.5e-300, "."));
}
BENCHMARK(formatExtreme);

// The console report, followed by the whole space's time over the
// reference's (medians, when repeated), in wall time and, since other work
// on a shared machine stretches wall time alone, in processor time too.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            Times& times = m_times[run.run_name.function_name];
            times.wall.push_back(run.GetAdjustedRealTime());
            times.processor.push_back(run.GetAdjustedCPUTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto space = m_times.find("wholeSpace");
        const auto reference = m_times.find("snprintfReference");
        if (space == m_times.end() || reference == m_times.end())
            return;
        const double spaceMs = median(space->second.wall);
        const double referenceMs = median(reference->second.wall);
        const double processorRatio = median(space->second.processor) / median(reference->second.processor);
        std::printf("whole space %.1f ms, snprintf reference %.1f ms, ratio %.3f (processor time %.3f; "
                    "target at most 0.5)\n",
                    spaceMs, referenceMs, spaceMs / referenceMs, processorRatio);
    }

private:
    struct Times {
        std::vector<double> wall;
        std::vector<double> processor;
    };

    static double median(std::vector<double> times)
    {
        std::sort(times.begin(), times.end());
        const std::size_t n = times.size();
        return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    }

    std::map<std::string, Times> m_times;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
