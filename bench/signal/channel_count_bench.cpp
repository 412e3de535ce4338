// The interleave of k channels against memcpy of the same 8 x k x 6,000,000
// bytes, out of cache, for k = 1, 2, 4, 8 and 16 (goal: at most 1.1 times
// memcpy's time). Each channel is an allocation of its own, as a host's
// arrays are; the two run in turn, and each ratio is that of the best run
// of each.
//
// Two measures without a goal tell what the figures rest on: the baseline
// itself (memcpy against a loop of non-temporal stores over the same
// bytes), and how fast k such channels are read, two lines of each in turn,
// with no prefetching but the processor's own.
#include <benchmark/benchmark.h>

#include "signal/interleave_kernel.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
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
    state.counters["memcpy_GBps"] = static_cast<double>(bytes) / bestCopy / 1e9;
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

#if AOQUAD_HAVE_STREAMING_STORES

std::map<int, double> &streamingCopyRatios()
{
    static std::map<int, double> r;
    return r;
}

// memcpy against a plain loop of 16-byte non-temporal stores copying the
// same bytes between the same buffers (both 16-byte aligned), in turn.
void BM_MemcpyAgainstStreamingCopy(benchmark::State &state)
{
    const std::size_t k = static_cast<std::size_t>(state.range(0));
    const std::size_t n = k * kScans;
    const Array source = filled(n, 0.5);
    const Array dest = filled(n, 0.0);
    double bestLoop = 1e9, bestCopy = 1e9;
    for (auto _ : state) {
        auto begun = std::chrono::steady_clock::now();
        for (std::size_t j = 0; j < n; j += 8) {  // a line at a time (n is a multiple of 8)
            const double *from = source.get() + j;
            double *to = dest.get() + j;
            const __m128i a = aoquad::signal::loadPair(from), b = aoquad::signal::loadPair(from + 2);
            const __m128i c = aoquad::signal::loadPair(from + 4), d = aoquad::signal::loadPair(from + 6);
            aoquad::signal::streamPair(to, a);
            aoquad::signal::streamPair(to + 2, b);
            aoquad::signal::streamPair(to + 4, c);
            aoquad::signal::streamPair(to + 6, d);
        }
        _mm_sfence();
        const double t = seconds(begun);
        bestLoop = std::min(bestLoop, t);
        state.SetIterationTime(t);
        begun = std::chrono::steady_clock::now();
        std::memcpy(dest.get(), source.get(), n * sizeof(double));
        bestCopy = std::min(bestCopy, seconds(begun));
        benchmark::DoNotOptimize(dest.get());
    }
    state.counters["memcpy_GBps"] = static_cast<double>(n * sizeof(double)) / bestCopy / 1e9;
    state.counters["loop_GBps"] = static_cast<double>(n * sizeof(double)) / bestLoop / 1e9;
    streamingCopyRatios()[static_cast<int>(k)] = bestCopy / bestLoop;
}
BENCHMARK(BM_MemcpyAgainstStreamingCopy)
    ->ArgName("channels")
    ->Arg(1)->Arg(4)->Arg(8)->Arg(16)
    ->Iterations(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

#endif  // AOQUAD_HAVE_STREAMING_STORES

// Reads k channels of 6,000,000 samples, 16 samples (two lines) of each in
// turn, one load per line: the read side of an interleave, on the
// processor's prefetchers alone.
void BM_ReadChannelsInTurn(benchmark::State &state)
{
    const std::size_t k = static_cast<std::size_t>(state.range(0));
    std::vector<Array> channels;
    for (std::size_t c = 0; c < k; ++c) channels.push_back(filled(kScans, static_cast<double>(c)));
    std::vector<const std::uint64_t *> in;
    for (const Array &a : channels) in.push_back(reinterpret_cast<const std::uint64_t *>(a.get()));
    double best = 1e9;
    for (auto _ : state) {
        const auto begun = std::chrono::steady_clock::now();
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i + 16 <= kScans; i += 16)
            for (std::size_t c = 0; c < k; ++c) sum |= in[c][i] | in[c][i + 8];
        benchmark::DoNotOptimize(sum);
        const double t = seconds(begun);
        best = std::min(best, t);
        state.SetIterationTime(t);
    }
    state.counters["GBps"] = static_cast<double>(k * kScans * sizeof(double)) / best / 1e9;
}
BENCHMARK(BM_ReadChannelsInTurn)
    ->ArgName("channels")
    ->Arg(1)->Arg(2)->Arg(4)->Arg(6)->Arg(8)->Arg(12)->Arg(16)
    ->Iterations(6)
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
#if AOQUAD_HAVE_STREAMING_STORES
    for (const auto &[k, ratio] : streamingCopyRatios())
        std::printf("memcpy of %2d x 48 MB / a loop of non-temporal stores  %.3f  (no goal)\n", k,
                    ratio);
#endif
    return 0;
}
