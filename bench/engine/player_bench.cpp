// aoquad_play_4ch on the simulated chassis at time scale 0, 6,000,000
// samples per channel in blocks of 2,000,000, against the floor measured
// side by side: allocating a fresh 192 MB buffer, copying the signal into it
// and freeing it. Page faults and allocations are counted too, because
// touching fresh memory is what dominates both.
#define AOQUAD_NO_MAIN
#include "aoquad.h"
#include "daqmxsim.h"

#include <benchmark/benchmark.h>

#include "quiet_console.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Running totals for the whole process, raised by the array forms of operator new below. Storage
// of a std::vector comes from the scalar form and is not counted. They are atomic because any
// thread may allocate.
std::atomic<long> allocations{0};
std::atomic<long long> allocatedBytes{0};

// Faults served without disk access, summed over all threads since the process began; callers
// subtract two readings.
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Each iteration times the floor first and the player second, with separate fault counts, and
// reports only the player's time to the benchmark. The sums become per-iteration means after the
// loop.
void PlayerAgainstFreshCopy(benchmark::State &state)
{
    constexpr int32 nObs = 6000000;
    constexpr int32 block = 2000000;
    std::vector<std::vector<double>> channel(4, std::vector<double>(nObs));
    for (int c = 0; c < 4; ++c)
        mySinus(channel[c].data(), nObs, 100000.0, 1.0 + c, 0.5, 0.0);
    // Filling it here touches its pages, so the floor's faults come mainly from the fresh
    // destination.
    std::vector<double> flat(4 * static_cast<std::size_t>(nObs), 0.25);
    daqmxsim_reset();
    daqmxsim_set_time_scale(0.0);
    daqmxsim_set_trace(nullptr);
    daqmxsim_set_capture(nullptr);

    double playerTime = 0, floorTime = 0;
    long playerFaults = 0, floorFaults = 0, playerAllocations = 0;
    long long playerBytes = 0;
    const unsigned long long simulatorBytesBefore = daqmxsim_sample_bytes_allocated();
    QuietStdout quiet;
    for (auto _ : state) {
        // Floor: a fresh buffer, one copy, freed.
        long faults = minorFaults();
        auto start = std::chrono::steady_clock::now();
        {
            // new double[] leaves the elements uninitialised, so the memcpy is the first touch of
            // the pages. A zeroing allocation such as std::make_unique would write everything
            // twice.
            std::unique_ptr<double[]> fresh(new double[flat.size()]);
            std::memcpy(fresh.get(), flat.data(), flat.size() * sizeof(double));
            // Keeps the compiler from dropping a copy that nothing reads. The buffer is freed at
            // the brace below, before the clock is read, so freeing counts as well.
            benchmark::DoNotOptimize(fresh.get());
        }
        floorTime += seconds(start);
        floorFaults += minorFaults() - faults;

        // Taken after the floor, whose own new[] raises the same counters; otherwise each
        // iteration would charge the player one more allocation of 192 MB.
        const long allocationsBefore = allocations;
        const long long bytesBefore = allocatedBytes;
        faults = minorFaults();
        start = std::chrono::steady_clock::now();
        const int32 result = aoquad_play_4ch(channel[0].data(), channel[1].data(),
                                             channel[2].data(), channel[3].data(), nObs,
                                             100000.0, block);
        const double t = seconds(start);
        playerTime += t;
        playerFaults += minorFaults() - faults;
        playerAllocations += allocations - allocationsBefore;
        playerBytes += allocatedBytes - bytesBefore;
        state.SetIterationTime(t);
        if (result != 0)
            state.SkipWithError("the playback failed");
    }
    const double n = static_cast<double>(state.iterations());
    // A ratio of summed times, so a slow iteration weighs more than it would in a mean of ratios.
    state.counters["ratio_to_floor"] = playerTime / floorTime;
    state.counters["floor_ms"] = 1e3 * floorTime / n;
    state.counters["floor_faults"] = floorFaults / n;
    state.counters["player_faults"] = playerFaults / n;
    state.counters["player_allocs"] = playerAllocations / n;
    state.counters["player_alloc_MB"] = playerBytes / n / 1e6;
    state.counters["simulator_alloc_MB"] =
        (daqmxsim_sample_bytes_allocated() - simulatorBytesBefore) / n / 1e6;
}
BENCHMARK(PlayerAgainstFreshCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

// Counts what this process allocates through operator new, the library's
// interleaved buffer included.
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    // Counted before malloc, so a failed request counts too. A zero size becomes 1 because
    // malloc(0) may return null, which the caller would take for failure.
    ++allocations;
    allocatedBytes += static_cast<long long>(size);
    return std::malloc(size == 0 ? 1 : size);
}
void *operator new[](std::size_t size)
{
    ++allocations;
    allocatedBytes += static_cast<long long>(size);
    if (void *p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
// Memory from the replaced new[] comes from malloc, so both delete[] forms have to hand it to
// free; compilers may call the sized one.
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

BENCHMARK_MAIN();
