// aoquad_play_4ch_ptp on the simulated chassis, against a direct call of the
// simulated driver's write with the same arguments: what the library adds to
// each write.
#define AOQUAD_NO_MAIN
#include "aoquad.h"
#include "daqmx_api.h"
#include "daqmxsim.h"
#include "side_by_side.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

// Returns whatever the library's open gave, null included, so the caller has to check it before
// writing.
TaskHandle openQuietly()
{
    daqmxsim_reset();
    daqmxsim_set_trace(nullptr);
    const double zeros[4] = {0.0, 0.0, 0.0, 0.0};
    return aoquad_play_4ch_init_ptp(10.0, zeros);
}

// Both lambdas write the same levels to the same task, and runSideBySide alternates which goes
// first. The library is the measured side, so its batch time becomes the iteration time.
void WriteThroughLibraryAgainstDirect(benchmark::State &state)
{
    const TaskHandle task = openQuietly();
    if (task == nullptr) {
        state.SkipWithError("the open failed");
        return;
    }
    double levels[4] = {0.1, 0.1, 0.1, 0.1};
    // A batch spreads the cost of the two clock readings over 10,000 writes.
    constexpr int kBatch = 10000;
    int failures = 0;
    auto direct = [&] {
        const auto start = std::chrono::steady_clock::now();
        // Only a negative status counts as a failure here; DAQmx uses positive values for
        // warnings.
        for (int i = 0; i < kBatch; ++i)
            failures += DAQmxWriteAnalogF64(task, 1, 1, 10.0, DAQmx_Val_GroupByScanNumber, levels,
                                            nullptr, nullptr) < 0;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    auto library = [&] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBatch; ++i)
            failures += aoquad_play_4ch_ptp(task, levels);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const SideBySide t = runSideBySide(state, library, direct);
    if (failures != 0)
        state.SkipWithError("a write failed");
    // Writes per side, not both together: 2 ms summed over one iteration gives 1e9 * 0.002 / 10000
    // = 200 ns.
    const double writes = static_cast<double>(state.iterations()) * kBatch;
    state.counters["library_ns"] = 1e9 * t.measured / writes;
    state.counters["direct_ns"] = 1e9 * t.baseline / writes;
    state.counters["ratio"] = t.measured / t.baseline;
    // The two fastest batches may come from different iterations.
    state.counters["best_ratio"] = t.measuredBest / t.baselineBest;
    // Has to stay after the loop, since both lambdas use the task.
    aoquad_play_4ch_stop_ptp(task);
}
// Each iteration is a batch of kBatch writes of each kind.
BENCHMARK(WriteThroughLibraryAgainstDirect)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
