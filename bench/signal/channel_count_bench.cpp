// The interleave of k channels against memcpy of the same 8 x k x 6,000,000
// bytes, out of cache, for k = 1, 2, 4, 8 and 16 (goal: at most 1.1 times
// memcpy's time). Each channel is an allocation of its own, as a host's
// arrays are; the two run in turn, and each ratio is that of the best run
// of each.
#include <benchmark/benchmark.h>

#include "signal/interleave_kernel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t kScans = 6000000;
constexpr double kGoal = 1.1;

struct Freed {
    void operator()(double *p) const { std::free(p); }
};
using Array = std::unique_ptr<double[], Freed>;

Array filled(std::size_t n, double base)
{
    Array a(static_cast<double *>(std::malloc(n * sizeof(double))));
    for (std::size_t i = 0; i < n; ++i) a[i] = base + 1e-7 * static_cast<double>(i % 9973);
    return a;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::map<int, double> &ratios()
{
    static std::map<int, double> r;
    return r;
}

void BM_InterleaveAgainstMemcpy(benchmark::State &state)
{
    const std::size_t k = static_cast<std::size_t>(state.range(0));
    std::vector<Array> channels;
    std::vector<const double *> in;
    for (std::size_t c = 0; c < k; ++c) {
        channels.push_back(filled(kScans, static_cast<double>(c)));
        in.push_back(channels.back().get());
    }
    const std::size_t bytes = k * kScans * sizeof(double);
    const Array source = filled(k * kScans, 0.5);
    const Array dest = filled(k * kScans, 0.0);  // written once: no page faults in the timing
    double bestInterleave = 1e9, bestCopy = 1e9;
    for (auto _ : state) {
        auto begun = std::chrono::steady_clock::now();
        aoquad::signal::interleaveN(dest.get(), in.data(), k, kScans);
        const double t = seconds(begun);
        bestInterleave = std::min(bestInterleave, t);
        state.SetIterationTime(t);
        begun = std::chrono::steady_clock::now();
        std::memcpy(dest.get(), source.get(), bytes);
        bestCopy = std::min(bestCopy, seconds(begun));
        benchmark::DoNotOptimize(dest.get());
    }
    state.counters["memcpy_ms"] = 1e3 * bestCopy;
    state.counters["interleave_ms"] = 1e3 * bestInterleave;
    state.counters["ratio"] = bestInterleave / bestCopy;
    ratios()[static_cast<int>(k)] = bestInterleave / bestCopy;
}
BENCHMARK(BM_InterleaveAgainstMemcpy)
    ->ArgName("channels")
    ->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)
    ->Iterations(12)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const auto &[k, ratio] : ratios())
        std::printf("ratio interleave %2d x 6,000,000 / memcpy of the same bytes  %.3f  (goal <= %.2f: %s)\n",
                    k, ratio, kGoal, ratio <= kGoal ? "met" : "NOT met");
    return 0;
}
