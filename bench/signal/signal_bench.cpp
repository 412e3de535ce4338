// The signal routines against the baselines their speed goals name:
// interleaving against memcpy of the same bytes (and the plain loop, which
// must stay as fast for small buffers), mySinus against a bare std::sin loop.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#define AOQUAD_NO_MAIN  // this program has its own main
#include "aoquad.h"
#include "ratio_report.h"
#include "side_by_side.h"
#include "signal/interleave_kernel.h"

namespace {

constexpr std::size_t kLong = 6000000;  // samples per channel of the sine test
constexpr std::size_t kShort = 1000;

// Allocated and written once, before any timing, so that page faults stay
// out of the figures: four channels back to back (also memcpy's source)
// and one interleaved destination of the same 192 MB.
struct Buffers {
    std::vector<double> channels = std::vector<double>(4 * kLong);
    std::vector<double> dest = std::vector<double>(4 * kLong);

    Buffers()
    {
        for (std::size_t k = 0; k < channels.size(); ++k) channels[k] = 0.001 * double(k % 997);
        std::memset(dest.data(), 1, dest.size() * sizeof(double));
    }

    aoquad::signal::Channels4 in() const
    {
        const double *c = channels.data();
        return {{c, c + kLong, c + 2 * kLong, c + 3 * kLong}};
    }
};

Buffers &buffers()
{
    static Buffers b;
    return b;
}

void setBytes(benchmark::State &state, std::size_t nSample)
{
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * 4 * nSample * sizeof(double)));
}

void BM_Memcpy(benchmark::State &state)
{
    Buffers &b = buffers();
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        std::memcpy(b.dest.data(), b.channels.data(), 4 * n * sizeof(double));
        benchmark::ClobberMemory();
    }
    setBytes(state, n);
}

void BM_Interleave(benchmark::State &state)
{
    Buffers &b = buffers();
    const auto in = b.in();
    const int32 n = static_cast<int32>(state.range(0));
    for (auto _ : state) {
        prepareSignalInterleaved4Ch(b.dest.data(), in.ch[0], in.ch[1], in.ch[2], in.ch[3], n);
        benchmark::ClobberMemory();
    }
    setBytes(state, static_cast<std::size_t>(n));
}

template <void (*kernel)(double *, const aoquad::signal::Channels4 &, std::size_t)>
void BM_Kernel(benchmark::State &state)
{
    Buffers &b = buffers();
    const auto in = b.in();
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        kernel(b.dest.data(), in, n);
        benchmark::ClobberMemory();
    }
    setBytes(state, n);
}

// Seconds that `times` runs of `body` take, each followed by a memory
// clobber so that none is optimised away.
template <class Body>
double secondsFor(int times, Body &&body)
{
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < times; ++k) {
        body();
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The small case: one call moves only 32 KB, so a single timing is at the
// mercy of the machine. Batches of calls through the library and of the
// plain loop run side by side in alternating order, and the ratio is that
// of their summed times.
constexpr int kSmallBatch = 2000;
double smallRatio = -1.0;

void BM_SmallInterleaveAgainstPlainLoop(benchmark::State &state)
{
    Buffers &b = buffers();
    const auto in = b.in();
    const auto library = [&] {
        return secondsFor(kSmallBatch, [&] {
            prepareSignalInterleaved4Ch(b.dest.data(), in.ch[0], in.ch[1], in.ch[2], in.ch[3],
                                        static_cast<int32>(kShort));
        });
    };
    const auto plain = [&] {
        return secondsFor(kSmallBatch,
                          [&] { aoquad::signal::interleave4Plain(b.dest.data(), in, kShort); });
    };
    const SideBySide t = runSideBySide(state, library, plain);
    smallRatio = t.measured / t.baseline;
    state.counters["ratio"] = smallRatio;
    state.counters["plain_us_per_call"] =
        1e6 * t.baseline / (static_cast<double>(state.iterations()) * kSmallBatch);
}

// mySinus and the bare loop side by side, in alternating order: each takes
// some 80 ms, long enough that the machine's state drifts between separate
// benchmarks by more than the goal's margin.
double sinusRatio = -1.0;

void BM_MySinusAgainstBareSin(benchmark::State &state)
{
    std::vector<double> &out = buffers().dest;
    const double rate = 100000.0, frequency = 2.0, amplitude = 0.05, phase = 1.5707963;
    const auto library = [&] {
        return secondsFor(1, [&] {
            mySinus(out.data(), static_cast<int32>(kLong), rate, frequency, amplitude, phase);
        });
    };
    const auto bare = [&] {
        return secondsFor(1, [&] {
            for (std::size_t i = 0; i < kLong; ++i)
                out[i] = amplitude *
                         std::sin(((double(i) * 6.2831852) * frequency) / rate + phase);
        });
    };
    const SideBySide t = runSideBySide(state, library, bare);
    sinusRatio = t.measured / t.baseline;
    state.counters["ratio"] = sinusRatio;
}

// Sizes in scans: the crossover of the two kernels fixes the threshold.
void kernelSizes(benchmark::internal::Benchmark *b)
{
    for (long n : {1000L, 65536L, 262144L, 524288L, 1048576L, 6000000L}) b->Arg(n);
    b->Unit(benchmark::kMicrosecond)->UseRealTime();
}

BENCHMARK(BM_Memcpy)->Arg(kLong)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Interleave)->Arg(kLong)->Unit(benchmark::kMicrosecond)->UseRealTime();
// Each iteration is a batch of kSmallBatch calls of each kind.
BENCHMARK(BM_SmallInterleaveAgainstPlainLoop)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Kernel, aoquad::signal::interleave4Plain)->Apply(kernelSizes);
#if AOQUAD_HAVE_STREAMING_STORES
BENCHMARK_TEMPLATE(BM_Kernel, aoquad::signal::interleave4Streaming)->Apply(kernelSizes);
#endif
BENCHMARK(BM_MySinusAgainstBareSin)->UseManualTime()->Unit(benchmark::kMillisecond);

const std::vector<RatioGoal> kGoals = {
    {"interleave 4 x 6,000,000 / memcpy 192 MB", "BM_Interleave/6000000/real_time",
     "BM_Memcpy/6000000/real_time", 1.10},
};

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    buffers();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::fflush(stdout);
    reporter.printRatios(kGoals);
    if (smallRatio > 0)
        printRatio("interleave 4 x 1,000 / plain loop", smallRatio, 1.05);
    if (sinusRatio > 0)
        printRatio("mySinus 6,000,000 / bare std::sin loop", sinusRatio, 1.05);
    return 0;
}
