// Two measurements side by side: each iteration of the benchmark runs both,
// in alternating order, so that both see the same state of the machine.
#ifndef AOQUAD_BENCH_SIDE_BY_SIDE_H
#define AOQUAD_BENCH_SIDE_BY_SIDE_H

#include <benchmark/benchmark.h>

#include <algorithm>

struct SideBySide {
    double measured = 0, baseline = 0;  // summed seconds
    // The fastest single run of each: interruptions only ever add time.
    double measuredBest = 1e300, baselineBest = 1e300;
};

// `measured` and `baseline` each run once and return their seconds; the
// iteration's time is the measured side's.
template <class Measured, class Baseline>
SideBySide runSideBySide(benchmark::State &state, Measured &&measured, Baseline &&baseline)
{
    SideBySide t;
    bool measuredFirst = false;
    for (auto _ : state) {
        double m, b;
        if (measuredFirst) {
            m = measured();
            b = baseline();
        } else {
            b = baseline();
            m = measured();
        }
        measuredFirst = !measuredFirst;
        t.measured += m;
        t.baseline += b;
        t.measuredBest = std::min(t.measuredBest, m);
        t.baselineBest = std::min(t.baselineBest, b);
        state.SetIterationTime(m);
    }
    return t;
}

// The mean milliseconds of each side under the names given, their ratio,
// and the ratio of their fastest runs.
inline void reportSideBySide(benchmark::State &state, const SideBySide &t,
                             const char *measuredName, const char *baselineName)
{
    const double n = static_cast<double>(state.iterations());
    state.counters[measuredName] = 1e3 * t.measured / n;
    state.counters[baselineName] = 1e3 * t.baseline / n;
    state.counters["ratio"] = t.measured / t.baseline;
    state.counters["best_ratio"] = t.measuredBest / t.baselineBest;
}

#endif  // AOQUAD_BENCH_SIDE_BY_SIDE_H
