// The evaluation over every selection beside snprintf("%.15g") writing as
// many numbers, timed with a plain loop and the standard library alone: the
// figure of bench_evaluation for machines without Google Benchmark
// (bench/evaluation_aarch64.sh builds it for aarch64 and runs it under
// qemu-user).
//
//   evaluation_timing [REPETITIONS]      (default 5; medians are printed)
#include "bench/EvaluationSpace.h"
#include "evaluation/EvaluateBands.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Counts the characters it is given, which the compiler must then keep.
class CountingOutput : public TEvaluationOutput {
public:
    long characters = 0;
    void ClearResults() override { ++characters; }
    void AddResultLine(const std::string& text) override { characters += static_cast<long>(text.size()); }
    void ShowNotice(const std::string& text) override { characters += static_cast<long>(text.size()); }
};

struct Times {
    std::vector<double> wallMs;
    std::vector<double> processorMs;
};

template <typename Work>
void timeOnce(Times& times, long& checksum, Work work)
{
    const auto wallStart = std::chrono::steady_clock::now();
    const std::clock_t processorStart = std::clock();
    checksum += work();
    const std::clock_t processorEnd = std::clock();
    const auto wallEnd = std::chrono::steady_clock::now();
    times.wallMs.push_back(std::chrono::duration<double, std::milli>(wallEnd - wallStart).count());
    times.processorMs.push_back(1000.0 * static_cast<double>(processorEnd - processorStart) / CLOCKS_PER_SEC);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    auto wholeSpace = [] {
        CountingOutput output;
        forEachSelection([&output](const TBandSelection& b) { EvaluateBands(b, output, ","); });
        return output.characters;
    };
    long checksum = wholeSpace() + static_cast<long>(writtenResistances().size());   // the values made once

    Times space;
    Times reference;
    for (int i = 0; i < repetitions; ++i) {
        timeOnce(space, checksum, wholeSpace);
        timeOnce(reference, checksum, snprintfAsManyNumbers);
    }
    const double spaceMs = median(space.wallMs);
    const double referenceMs = median(reference.wallMs);
    std::printf("whole space %.1f ms, snprintf reference %.1f ms, ratio %.3f (processor time %.3f; "
                "target at most 0.5; %d repetitions, checksum %ld)\n",
                spaceMs, referenceMs, spaceMs / referenceMs,
                median(space.processorMs) / median(reference.processorMs), repetitions, checksum);
    return 0;
}
