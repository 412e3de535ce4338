// Continuous output through the host interface, on the simulated chassis
// in this process (its threads' CPU counts too), capture off.
// LoopCpu: a loop of a 1,000-scan waveform at 100,000 scans/s, time scale
// 1, for 10 s: the process's CPU time (user + system) over the wall time
// (goal: at most 1 %).
// StreamCpu: a writer streaming blocks of 10,000 scans at 100,000 scans/s,
// time scale 1, for 10 s: CPU over wall (goal: at most 2 %), and whether it
// ran dry (goal: never).
// StreamAgainstPlay: 6,000,000 scans streamed in blocks of 100,000 at time
// scale 0 against aoquad_outputs_play of the same signal in blocks of
// 100,000, side by side (goal: at most 1.2 times play's time).
// AbortLatency: aoquad_outputs_abort 0.2 to 0.6 s into a regenerated loop,
// a loop streamed from the arrays and a stream, at time scale 1 (goal:
// within 100 ms).
#define AOQUAD_NO_MAIN
#include "aoquad.h"
#include "aoquad_host.h"
#include "daqmxsim.h"

#include <benchmark/benchmark.h>

#include "host_session.h"
#include "quiet_console.h"
#include "side_by_side.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {



double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto s = [](const timeval &t) { return t.tv_sec + t.tv_usec * 1e-6; };
    return s(usage.ru_utime) + s(usage.ru_stime);
}

// The process's CPU time over the wall time while `run` runs.
template <class Run>
double cpuShare(Run &&run)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpu = cpuSeconds();
    run();
    return (cpuSeconds() - cpu) / seconds(start);
}

int32 loop(aoquad_outputs *outputs, const FourSines &w, int64 repeats)
{
    return aoquad_outputs_loop(outputs, w.at(0, 0), w.at(1, 0), w.at(2, 0), w.at(3, 0), w.nObs,
                               100000.0, repeats);
}

int32 writeBlock(aoquad_outputs *outputs, const FourSines &w, int64 from, int32 count)
{
    return aoquad_outputs_stream_write(outputs, w.at(0, from), w.at(1, from), w.at(2, from),
                                       w.at(3, from), count, -1, nullptr);
}

// Streams `w` in blocks of `block` from the first scan on, round and round,
// until `stop` (or the first failed write); returns the last write's status.
int32 streamUntil(aoquad_outputs *outputs, const FourSines &w, int32 block,
                  const std::atomic<bool> &stop)
{
    int32 status = 0;
    for (int64 next = 0; status == 0 && !stop.load(); next = (next + block) % w.nObs)
        status = writeBlock(outputs, w, next, block);
    return status;
}

void LoopCpu(benchmark::State &state)
{
    const FourSines w(1000, 100.0);
    quietSimulator(1.0);
    aoquad_outputs *outputs = openOrSkip(state);
    if (outputs == nullptr)
        return;
    double share = 0;
    for (auto _ : state) {
        share = cpuShare([&] {
            if (loop(outputs, w, 0) != 0)
                state.SkipWithError("loop failed");
            std::this_thread::sleep_for(std::chrono::seconds(10));
            aoquad_outputs_abort(outputs);
        });
    }
    aoquad_outputs_close(outputs);
    state.counters["cpu_percent"] = 100 * share;
}
BENCHMARK(LoopCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

void StreamCpu(benchmark::State &state)
{
    constexpr int32 kBlock = 10000;
    const FourSines w(1000000, 100.0);
    quietSimulator(1.0);
    aoquad_outputs *outputs = openOrSkip(state);
    if (outputs == nullptr)
        return;
    double share = 0;
    int32 written = 0, waited = 0;
    for (auto _ : state) {
        share = cpuShare([&] {
            if (aoquad_outputs_stream_begin(outputs, 100000.0, 0) != 0)
                state.SkipWithError("stream_begin failed");
            std::atomic<bool> stop{false};
            std::thread writer([&] { written = streamUntil(outputs, w, kBlock, stop); });
            std::this_thread::sleep_for(std::chrono::seconds(10));
            stop = true;
            writer.join();
            aoquad_outputs_stream_end(outputs);
            waited = aoquad_outputs_wait(outputs, -1);
        });
    }
    aoquad_outputs_close(outputs);
    state.counters["cpu_percent"] = 100 * share;
    state.counters["ran_dry"] = written != 0 || waited != 0 ? 1 : 0;
}
BENCHMARK(StreamCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

void StreamAgainstPlay(benchmark::State &state)
{
    constexpr int32 kBlock = 100000;
    const FourSines w(6000000, 100.0);
    quietSimulator(0.0);
    aoquad_outputs *outputs = openOrSkip(state);
    if (outputs == nullptr)
        return;
    bool failed = false;
    const SideBySide t = runSideBySide(
        state,
        [&] {
            const auto start = std::chrono::steady_clock::now();
            failed |= aoquad_outputs_stream_begin(outputs, 100000.0, 0) != 0;
            for (int64 next = 0; next < w.nObs; next += kBlock)
                failed |= writeBlock(outputs, w, next, kBlock) != 0;
            failed |= aoquad_outputs_stream_end(outputs) != 0;
            failed |= aoquad_outputs_wait(outputs, -1) != 0;
            return seconds(start);
        },
        [&] {
            const auto start = std::chrono::steady_clock::now();
            failed |= aoquad_outputs_play(outputs, w.at(0, 0), w.at(1, 0), w.at(2, 0),
                                          w.at(3, 0), w.nObs, 100000.0, kBlock) != 0;
            return seconds(start);
        });
    aoquad_outputs_close(outputs);
    if (failed)
        state.SkipWithError("a playback failed");
    const double n = static_cast<double>(state.iterations());
    state.counters["stream_ms"] = 1e3 * t.measured / n;
    state.counters["play_ms"] = 1e3 * t.baseline / n;
    state.counters["ratio"] = t.measured / t.baseline;
    state.counters["best_ratio"] = t.measuredBest / t.baselineBest;
}
BENCHMARK(StreamAgainstPlay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// 0: a regenerated loop, 1: a loop streamed from the arrays, 2: a stream.
void AbortLatency(benchmark::State &state)
{
    constexpr int kAborts = 10;
    const int kind = static_cast<int>(state.range(0));
    static const FourSines longWave((int64(1) << 22) + 1000, 100.0);
    const FourSines shortWave(1000, 100.0);
    const FourSines streamed(1000000, 100.0);  // whole blocks of 10,000
    quietSimulator(1.0);
    aoquad_outputs *outputs = openOrSkip(state);
    if (outputs == nullptr)
        return;
    std::vector<double> latencies;
    for (auto _ : state) {
        for (int k = 0; k < kAborts; ++k) {
            std::atomic<bool> stop{false};
            std::thread writer;
            int32 begun = 0;
            if (kind == 2) {
                begun = aoquad_outputs_stream_begin(outputs, 100000.0, 0);
                writer = std::thread([&] { streamUntil(outputs, streamed, 10000, stop); });
            } else {
                begun = loop(outputs, kind == 0 ? shortWave : longWave, 0);
            }
            if (begun != 0)
                state.SkipWithError("begin failed");
            std::this_thread::sleep_for(std::chrono::milliseconds(200 + 41 * k));
            const auto start = std::chrono::steady_clock::now();
            const int32 aborted = aoquad_outputs_abort(outputs);
            latencies.push_back(seconds(start));
            stop = true;
            if (writer.joinable())
                writer.join();
            if (aborted != 0 || aoquad_outputs_wait(outputs, 0) != AOQUAD_ERROR_ABORTED)
                state.SkipWithError("the abort failed");
        }
    }
    aoquad_outputs_close(outputs);
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_ms"] = 1e3 * latencies[latencies.size() / 2];
    state.counters["max_ms"] = 1e3 * latencies.back();
}
BENCHMARK(AbortLatency)
    ->ArgName("regenerated_streamed_stream")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
