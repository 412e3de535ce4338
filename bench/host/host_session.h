// What the host interface's benchmarks share: a quiet simulated chassis at
// a time scale, the build's chassis opened at +-1 V, and a signal of four
// sines.
#ifndef AOQUAD_BENCH_HOST_SESSION_H
#define AOQUAD_BENCH_HOST_SESSION_H

#ifndef AOQUAD_NO_MAIN
#define AOQUAD_NO_MAIN
#endif
#include "aoquad.h"
#include "aoquad_host.h"
#include "daqmxsim.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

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

// Four channels of nObs scans at 100,000 scans/s: sines of hz, 2 hz, 3 hz
// and 4 hz, 0.5 V.
struct FourSines {
    FourSines(int64 n, double hz) : nObs(n), channel(4, std::vector<double>(static_cast<std::size_t>(n)))
    {
        for (int c = 0; c < 4; ++c)
            mySinus(channel[c].data(), static_cast<int32>(n), 100000.0, hz * (1 + c), 0.5, 0.0);
    }
    const double *at(int c, int64 scan) const
    {
        return channel[static_cast<std::size_t>(c)].data() + scan;
    }
    int64 nObs;
    std::vector<std::vector<double>> channel;
};

#endif
