// aoquad_play_4ch_ptp on the simulated chassis, against a direct call of the
// simulated driver's write with the same arguments: what the library adds to
// each write.
#define AOQUAD_NO_MAIN
#include "aoquad.h"
#include "daqmx_api.h"
#include "daqmxsim.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

TaskHandle openQuietly()
{
    daqmxsim_reset();
    daqmxsim_set_trace(nullptr);
    const double zeros[4] = {0.0, 0.0, 0.0, 0.0};
    return aoquad_play_4ch_init_ptp(10.0, zeros);
}

void WriteThroughLibraryAgainstDirect(benchmark::State &state)
{
    const TaskHandle task = openQuietly();
    if (task == nullptr) {
        state.SkipWithError("the open failed");
        return;
    }
    double levels[4] = {0.1, 0.1, 0.1, 0.1};
    constexpr int kBatch = 10000;
    double libraryTime = 0, directTime = 0;
    // The fastest batch of each kind: interruptions only ever add time.
    double libraryBest = 1e9, directBest = 1e9;
    int failures = 0;
    auto direct = [&] {
        const auto start = std::chrono::steady_clock::now();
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
    bool libraryFirst = false;
    for (auto _ : state) {
        // Batches side by side, in alternating order, so that both see the
        // same state of the machine.
        double t, d;
        if (libraryFirst) {
            t = library();
            d = direct();
        } else {
            d = direct();
            t = library();
        }
        libraryFirst = !libraryFirst;
        libraryTime += t;
        directTime += d;
        libraryBest = std::min(libraryBest, t);
        directBest = std::min(directBest, d);
        state.SetIterationTime(t);
    }
    if (failures != 0)
        state.SkipWithError("a write failed");
    const double writes = static_cast<double>(state.iterations()) * kBatch;
    state.counters["library_ns"] = 1e9 * libraryTime / writes;
    state.counters["direct_ns"] = 1e9 * directTime / writes;
    state.counters["ratio"] = libraryTime / directTime;
    state.counters["best_ratio"] = libraryBest / directBest;
    aoquad_play_4ch_stop_ptp(task);
}
// Each iteration is a batch of kBatch writes of each kind.
BENCHMARK(WriteThroughLibraryAgainstDirect)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
