// aoquad_play_4ch on the simulated chassis at time scale 0, 6,000,000
// samples per channel in blocks of 2,000,000, against the floor measured
// side by side: allocating a fresh 192 MB buffer, copying the signal into it
// and freeing it. Page faults and large allocations are counted too,
// because touching fresh memory is what dominates both. Prints the ratio
// with its goal at the end.
#define AOQUAD_NO_MAIN
#include "aoquad.h"
#include "daqmxsim.h"
#include "ratio_report.h"
#include "side_by_side.h"

#include <benchmark/benchmark.h>

#include "quiet_console.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Allocations of at least this size are counted: the interleaved buffer
// and the simulator's block buffers, not the small ones around them.
constexpr std::size_t kLargeAllocation = 1 << 20;
std::atomic<long> largeAllocations{0};
std::atomic<long long> largeBytes{0};

// The player's time over the floor's: one fresh buffer written once is
// what the player cannot avoid; the simulated driver's copy of each block
// into its buffer and the self-test add the rest. They measured 1.24 to
// 1.33 on a 15-core machine under a load of 2 to 3 (the floor 86 to 94 ms),
// so the goal is 1.30: a quarter was above what the copy of 192 MB into the
// driver's warm buffer costs beside the fresh one.
constexpr double kGoalRatioToFloor = 1.30;
double measuredRatio = -1.0;

// Faults served without disk access, summed over all threads since the process began; callers
// subtract two readings.
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void PlayerAgainstFreshCopy(benchmark::State &state)
{
    constexpr int32 nObs = 6000000;
    constexpr int32 block = 2000000;
    std::vector<std::vector<double>> channel(4, std::vector<double>(nObs));
    for (int c = 0; c < 4; ++c)
        mySinus(channel[c].data(), nObs, 100000.0, 1.0 + c, 0.5, 0.0);
    std::vector<double> flat(4 * static_cast<std::size_t>(nObs), 0.25);
    daqmxsim_reset();
    daqmxsim_set_time_scale(0.0);
    daqmxsim_set_trace(nullptr);
    daqmxsim_set_capture(nullptr);

    long playerFaults = 0, floorFaults = 0, playerAllocations = 0;
    long long playerBytes = 0;
    const unsigned long long simulatorBytesBefore = daqmxsim_sample_bytes_allocated();
    QuietStdout quiet;
    const auto floor = [&] {
        const long faults = minorFaults();
        const auto start = std::chrono::steady_clock::now();
        {
            std::unique_ptr<double[]> fresh(new double[flat.size()]);
            std::memcpy(fresh.get(), flat.data(), flat.size() * sizeof(double));
            benchmark::DoNotOptimize(fresh.get());
        }
        const double t = seconds(start);
        floorFaults += minorFaults() - faults;
        return t;
    };
    const auto play = [&] {
        const long allocationsBefore = largeAllocations;
        const long long bytesBefore = largeBytes;
        const long faults = minorFaults();
        const auto start = std::chrono::steady_clock::now();
        const int32 result = aoquad_play_4ch(channel[0].data(), channel[1].data(),
                                             channel[2].data(), channel[3].data(), nObs,
                                             100000.0, block);
        const double t = seconds(start);
        playerFaults += minorFaults() - faults;
        playerAllocations += largeAllocations - allocationsBefore;
        playerBytes += largeBytes - bytesBefore;
        if (result != 0)
            state.SkipWithError("the playback failed");
        return t;
    };
    const SideBySide t = runSideBySide(state, play, floor);
    const double n = static_cast<double>(state.iterations());
    measuredRatio = t.measured / t.baseline;
    state.counters["ratio_to_floor"] = measuredRatio;
    state.counters["floor_ms"] = 1e3 * t.baseline / n;
    state.counters["floor_faults"] = floorFaults / n;
    state.counters["player_faults"] = playerFaults / n;
    state.counters["player_large_allocs"] = playerAllocations / n;
    state.counters["player_large_alloc_MB"] = playerBytes / n / 1e6;
    state.counters["simulator_alloc_MB"] =
        (daqmxsim_sample_bytes_allocated() - simulatorBytesBefore) / n / 1e6;
}
BENCHMARK(PlayerAgainstFreshCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

// Counts the process's large allocations: malloc is glibc's, wrapped (the
// library's interleaved buffer, operator new and the simulator's buffers
// all come through it).
extern "C" void *__libc_malloc(std::size_t size);
extern "C" void *malloc(std::size_t size)
{
    if (size >= kLargeAllocation) {
        ++largeAllocations;
        largeBytes += static_cast<long long>(size);
    }
    return __libc_malloc(size);
}

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(stdout);
    if (measuredRatio > 0)
        printRatio("aoquad_play_4ch 4 x 6,000,000 / fresh 192 MB copy", measuredRatio,
                   kGoalRatioToFloor);
    return 0;
}
