// What the host interface's benchmarks share: a quiet simulated chassis at
// a time scale, and the build's chassis opened at +-1 V.
#ifndef AOQUAD_BENCH_HOST_SESSION_H
#define AOQUAD_BENCH_HOST_SESSION_H

#include "aoquad_host.h"
#include "daqmxsim.h"

#include <benchmark/benchmark.h>

// No trace, capture or timeline: nothing but the generation.
inline void quietSimulator(double timeScale)
{
    daqmxsim_reset();
    daqmxsim_set_time_scale(timeScale);
    daqmxsim_set_trace(nullptr);
    daqmxsim_set_capture(nullptr);
    daqmxsim_set_timeline(nullptr);
}

// The build's chassis at +-1 V, or null after skipping the benchmark.
inline aoquad_outputs *openOrSkip(benchmark::State &state)
{
    aoquad_outputs *outputs = nullptr;
    if (aoquad_outputs_open(nullptr, -1, 1, &outputs) != 0) {
        state.SkipWithError("open failed");
        return nullptr;
    }
    return outputs;
}

#endif
