// The host interface on the simulated chassis.
// PlayAgainstBlockPlayer: aoquad_outputs_play against aoquad_play_4ch on
// the same 6,000,000 scans in blocks of 100,000 at time scale 0, measured
// side by side (goal: at most 0.6 times the block player's time).
// WriteCost: the cost of one block's interleave and write at time scale 0
// (the writer's ceiling), for blocks of 1 to 1000 scans; headroom is how
// many times faster than 100,000 scans/s it writes.
// TinyBlocksInRealTime: 3 s at 100,000 scans/s in blocks of 1 and 10 at
// time scale 1; ok is 1 when it played to the end.
// StopWhileStartFills: an abort or a close from another thread while a
// start hands the driver its first two blocks (16,000,000 scans in blocks
// of 1,000,000 or 8,000,000; goal: within 100 ms). It lands as soon as the
// start is under way (its task exists); caught is the share of runs in
// which the start had not returned yet (the others stopped a playback that
// had just started).
// AbortLatency: how long aoquad_outputs_abort takes at time scale 1, at
// points spread over 1 s blocks (goal: median and maximum within 100 ms).
// PlayAgainstInterleave: aoquad_outputs_play of 4 x 6,000,000 scans at time
// scale 0 (blocks chosen by the library, or of 100,000), and how long an
// aoquad_outputs_start of the same signal takes until its generation has
// begun (its first scan), against one interleave pass of the signal into
// warm memory, side by side (goals on a machine of 4 or more cores: play at
// most 1.3 x the pass, the first scan at most 0.3 x); beside them, the same
// scans already interleaved played by the driver alone in the library's
// blocks, the simulator's own part of the play.
// PlayAgainstInterleaveOnKChannels: the play and the first scan on 1, 2, 8
// and 16 channels, against their interleave pass (the same goals).
#define AOQUAD_NO_MAIN
#include "aoquad.h"
#include "aoquad_host.h"
#include "daqmxsim.h"

#include <benchmark/benchmark.h>

#include "host_session.h"
#include "quiet_console.h"
#include "driver/daqmx_api.h"
#include "signal/interleave_kernel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {


// The signal's four channels through aoquad_outputs_play or _start, which
// take the same arguments.
int32 playSignal(decltype(&aoquad_outputs_play) call, aoquad_outputs *outputs, const FourSines &s,
                 double rate, int32 block)
{
    return call(outputs, s.channel[0].data(), s.channel[1].data(), s.channel[2].data(),
                s.channel[3].data(), s.nObs, rate, block);
}

void PlayAgainstBlockPlayer(benchmark::State &state)
{
    constexpr int32 kBlock = 100000;
    const FourSines s(6000000, 1.0);
    quietSimulator(0.0);
    aoquad_outputs *outputs = openOrSkip(state);
    if (outputs == nullptr)
        return;
    double hostTime = 0, blockTime = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const int32 played = playSignal(aoquad_outputs_play, outputs, s, 100000.0, kBlock);
        const double t = seconds(start);
        hostTime += t;
        state.SetIterationTime(t);
        int32 blocks = 0;
        {
            QuietStdout quiet;
            start = std::chrono::steady_clock::now();
            blocks = aoquad_play_4ch(s.channel[0].data(), s.channel[1].data(), s.channel[2].data(),
                                     s.channel[3].data(), static_cast<int32>(s.nObs), 100000.0, kBlock);
            blockTime += seconds(start);
        }
        if (played != 0 || blocks != 0)
            state.SkipWithError("a playback failed");
    }
    aoquad_outputs_close(outputs);
    const double n = static_cast<double>(state.iterations());
    state.counters["host_ms"] = 1e3 * hostTime / n;
    state.counters["block_player_ms"] = 1e3 * blockTime / n;
    state.counters["ratio"] = hostTime / blockTime;
}
BENCHMARK(PlayAgainstBlockPlayer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void WriteCost(benchmark::State &state)
{
    const int32 block = static_cast<int32>(state.range(0));
    const FourSines s(200000, 1.0);
    quietSimulator(0.0);
    aoquad_outputs *outputs = openOrSkip(state);
    if (outputs == nullptr)
        return;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (playSignal(aoquad_outputs_play, outputs, s, 100000.0, block) != 0)
            state.SkipWithError("a playback failed");
        total += seconds(start);
    }
    aoquad_outputs_close(outputs);
    const double writes = static_cast<double>(state.iterations()) * ((s.nObs + block - 1) / block);
    // With each playback's own setup spread over its writes: an upper bound.
    state.counters["us_per_write"] = 1e6 * total / writes;
    state.counters["headroom"] = (block / 100000.0) / (total / writes);
}
BENCHMARK(WriteCost)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Repeated sets on one handle: the software-timed write of four levels
// through aoquad_outputs_set, against the driver's own write of them.
void SetLevels(benchmark::State &state)
{
    quietSimulator(0.0);
    aoquad_outputs *outputs = openOrSkip(state);
    if (outputs == nullptr)
        return;
    const double levels[2][4] = {{0.5, -0.5, 0.25, -0.25}, {0.1, 0.2, 0.3, 0.4}};
    std::size_t n = 0;
    int failures = aoquad_outputs_set(outputs, levels[0]) != 0;
    for (auto _ : state) failures += aoquad_outputs_set(outputs, levels[++n % 2]) != 0;
    aoquad_outputs_close(outputs);
    TaskHandle task = nullptr;
    failures += DAQmxCreateTask("driver alone", &task) != 0;
    failures += DAQmxCreateAOVoltageChan(task, HOST_CHANNELS, "", -1.0, 1.0, DAQmx_Val_Volts, "") != 0;
    failures += DAQmxStartTask(task) != 0;
    const auto start = std::chrono::steady_clock::now();
    const std::size_t directWrites = static_cast<std::size_t>(state.iterations());
    for (std::size_t i = 0; i < directWrites; ++i)
        failures += DAQmxWriteAnalogF64(task, 1, 1, 10.0, DAQmx_Val_GroupByScanNumber, levels[i % 2],
                                        nullptr, nullptr) != 0;
    const double direct = seconds(start);
    DAQmxClearTask(task);
    if (failures != 0)
        state.SkipWithError("a set failed");
    state.counters["driver_ns"] = 1e9 * direct / static_cast<double>(directWrites);
}
BENCHMARK(SetLevels)->Unit(benchmark::kNanosecond);

void TinyBlocksInRealTime(benchmark::State &state)
{
    const int32 block = static_cast<int32>(state.range(0));
    const FourSines s(300000, 1.0);
    quietSimulator(1.0);
    aoquad_outputs *outputs = openOrSkip(state);
    if (outputs == nullptr)
        return;
    int32 played = 0;
    for (auto _ : state)
        played = playSignal(aoquad_outputs_play, outputs, s, 100000.0, block);
    int64 generated = 0;
    aoquad_outputs_progress(outputs, &generated);
    aoquad_outputs_close(outputs);
    state.counters["ok"] = played == 0 ? 1 : 0;
    state.counters["generated"] = static_cast<double>(generated);
}
BENCHMARK(TinyBlocksInRealTime)->Arg(1)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

void StopWhileStartFills(benchmark::State &state)
{
    const int32 block = static_cast<int32>(state.range(0));
    const bool close = state.range(1) != 0;
    static const FourSines s(16000000, 1.0);
    quietSimulator(1.0);
    double worst = 0, total = 0, caught = 0;
    for (auto _ : state) {
        aoquad_outputs *outputs = openOrSkip(state);
        if (outputs == nullptr)
            return;
        int32 started = 0;
        std::atomic<bool> returned{false};
        std::thread starter([&] {
            started = playSignal(aoquad_outputs_start, outputs, s, 100000.0, block);
            returned = true;
        });
        // Under way: the start has made its task, which it sets up and fills.
        while (!returned && daqmxsim_live_tasks() == 0)
            std::this_thread::yield();
        const auto start = std::chrono::steady_clock::now();
        const int32 stopped = close ? aoquad_outputs_close(outputs) : aoquad_outputs_abort(outputs);
        const double t = seconds(start);
        starter.join();
        if (!close)
            aoquad_outputs_close(outputs);
        if (stopped != 0 || (started != AOQUAD_ERROR_ABORTED && started != 0) ||
            daqmxsim_live_tasks() != 0)
            state.SkipWithError("the start was not stopped");
        caught += started == AOQUAD_ERROR_ABORTED;
        worst = std::max(worst, t);
        total += t;
    }
    state.counters["mean_ms"] = 1e3 * total / static_cast<double>(state.iterations());
    state.counters["max_ms"] = 1e3 * worst;
    state.counters["caught"] = caught / static_cast<double>(state.iterations());
}
BENCHMARK(StopWhileStartFills)
    ->ArgNames({"block", "close"})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Args({8000000, 0})
    ->Args({8000000, 1})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void AbortLatency(benchmark::State &state)
{
    constexpr int kAborts = 20;
    const FourSines s(1000000, 1.0);  // 10 s at 100,000 scans/s
    quietSimulator(1.0);
    aoquad_outputs *outputs = openOrSkip(state);
    if (outputs == nullptr)
        return;
    std::vector<double> latencies;
    for (auto _ : state) {
        for (int k = 0; k < kAborts; ++k) {
            if (playSignal(aoquad_outputs_start, outputs, s, 100000.0, 100000) != 0) {
                state.SkipWithError("start failed");
                break;
            }
            // Spread over the first 1 s blocks, from the first block on.
            std::this_thread::sleep_for(std::chrono::milliseconds(20 + 73 * k % 1500));
            const auto start = std::chrono::steady_clock::now();
            const int32 aborted = aoquad_outputs_abort(outputs);
            latencies.push_back(seconds(start));
            if (aborted != 0 || aoquad_outputs_wait(outputs, 0) != AOQUAD_ERROR_ABORTED)
                state.SkipWithError("the abort failed");
        }
    }
    aoquad_outputs_close(outputs);
    if (latencies.empty())
        return;
    std::sort(latencies.begin(), latencies.end());
    state.counters["aborts"] = static_cast<double>(latencies.size());
    state.counters["median_ms"] = 1e3 * latencies[latencies.size() / 2];
    state.counters["max_ms"] = 1e3 * latencies.back();
}
BENCHMARK(AbortLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

// The scans of `interleaved` (4 x nObs, scan by scan) played by the driver
// alone at time scale 0, in blocks of `block` through a buffer of
// `bufferScans`, as the library plays them: what the simulator itself
// takes. Negative when a driver call failed.
double driverAlonePlay(const std::vector<double> &interleaved, int64 nObs, int64 block,
                       int64 bufferScans)
{
    TaskHandle task = nullptr;
    int failures = DAQmxCreateTask("driver alone", &task) != 0;
    failures += DAQmxCreateAOVoltageChan(task, HOST_CHANNELS, "", -1.0, 1.0, DAQmx_Val_Volts, "") != 0;
    failures += DAQmxCfgSampClkTiming(task, "", 100000.0, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps,
                                      static_cast<uInt64>(nObs)) != 0;
    failures += DAQmxCfgOutputBuffer(task, static_cast<uInt32>(bufferScans)) != 0;
    failures += DAQmxSetWriteRegenMode(task, DAQmx_Val_DoNotAllowRegen) != 0;
    const auto start = std::chrono::steady_clock::now();
    for (int64 at = 0; at < nObs && failures == 0; at += block) {
        if (at == bufferScans)
            failures += DAQmxStartTask(task) != 0;
        const int64 count = std::min(block, nObs - at);
        int32 written = 0;
        failures += DAQmxWriteAnalogF64(task, static_cast<int32>(count), 0, 10.0,
                                        DAQmx_Val_GroupByScanNumber, interleaved.data() + 4 * at,
                                        &written, nullptr) != 0 ||
                    written != count;
    }
    failures += DAQmxWaitUntilTaskDone(task, -1) != 0;
    const double t = seconds(start);
    DAQmxClearTask(task);
    return failures == 0 ? t : -1;
}

void PlayAgainstInterleave(benchmark::State &state)
{
    const int32 block = static_cast<int32>(state.range(0));
    static const FourSines s(6000000, 1.0);
    const double *channels[4] = {s.at(0, 0), s.at(1, 0), s.at(2, 0), s.at(3, 0)};
    const std::size_t nObs = static_cast<std::size_t>(s.nObs);
    std::vector<double> warm(4 * nObs);
    aoquad::signal::interleaveN(warm.data(), channels, 4, nObs);
    // The library's blocks and buffer at 100,000 scans/s: 0.1 s blocks, and
    // whole blocks that hold at least 0.5 s.
    const int64 libraryBlock = block > 0 ? block : 10000;
    const int64 bufferScans = libraryBlock * std::max<int64>(2, (50000 + libraryBlock - 1) / libraryBlock);
    quietSimulator(0.0);
    aoquad_outputs *outputs = openOrSkip(state);
    if (outputs == nullptr)
        return;
    double pass = 0, play = 0, first = 0, alone = 0;
    int round = 0;
    for (auto _ : state) {
        // In turn, so that no measure always follows the same one.
        double p = 0, t = 0, f = 0, d = 0;
        bool failed = false;
        for (int step = 0; step < 4; ++step) {
            auto start = std::chrono::steady_clock::now();
            switch ((step + round) % 4) {
            case 0:
                aoquad::signal::interleaveN(warm.data(), channels, 4, nObs);
                benchmark::DoNotOptimize(warm.data());
                p = seconds(start);
                break;
            case 1:
                failed |= playSignal(aoquad_outputs_play, outputs, s, 100000.0, block) != 0;
                t = seconds(start);
                break;
            case 2:
                failed |= playSignal(aoquad_outputs_start, outputs, s, 100000.0, block) != 0;
                f = seconds(start);
                failed |= aoquad_outputs_wait(outputs, -1) != 0;
                break;
            default:
                d = driverAlonePlay(warm, s.nObs, libraryBlock, bufferScans);
                failed |= d < 0;
                break;
            }
        }
        ++round;
        if (failed)
            state.SkipWithError("a playback failed");
        pass += p;
        play += t;
        first += f;
        alone += d;
        state.SetIterationTime(t);
    }
    aoquad_outputs_close(outputs);
    const double n = static_cast<double>(state.iterations());
    state.counters["interleave_ms"] = 1e3 * pass / n;
    state.counters["play_ms"] = 1e3 * play / n;
    state.counters["first_scan_ms"] = 1e3 * first / n;
    state.counters["driver_alone_ms"] = 1e3 * alone / n;
    state.counters["play_ratio"] = play / pass;
    state.counters["first_scan_ratio"] = first / pass;
    state.counters["driver_alone_ratio"] = alone / pass;
}
BENCHMARK(PlayAgainstInterleave)
    ->ArgName("block")
    ->Arg(0)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// PlayAgainstInterleave for k = 1, 2, 8 and 16 channels of a 16-channel
// module, 24,000,000 samples in all, at 20,000 scans/s (the module's
// fastest for 16) in blocks of 40,000 samples, as four channels have at
// 100,000 scans/s: medians of the rounds.
void PlayAgainstInterleaveOnKChannels(benchmark::State &state)
{
    const int k = static_cast<int>(state.range(0));
    const int64 nObs = 24000000 / k;
    const int32 block = 40000 / k;
    std::vector<std::vector<double>> samples(static_cast<std::size_t>(k),
                                             std::vector<double>(static_cast<std::size_t>(nObs)));
    std::vector<const double *> ch;
    for (int c = 0; c < k; ++c) {
        mySinus(samples[static_cast<std::size_t>(c)].data(), static_cast<int32>(nObs), 20000.0,
                1.0 + c, 0.5, 0.0);
        ch.push_back(samples[static_cast<std::size_t>(c)].data());
    }
    std::vector<double> warm(static_cast<std::size_t>(nObs * k));
    aoquad::signal::interleaveN(warm.data(), ch.data(), static_cast<std::size_t>(k),
                                static_cast<std::size_t>(nObs));
    quietSimulator(0.0);
    daqmxsim_set_devices(HOST_CHASSIS "=cDAQ-9178;" HOST_CHASSIS "Mod1=NI 9264");
    char list[64];
    std::snprintf(list, sizeof list, k == 1 ? "%sMod1/ao0" : "%sMod1/ao0:%d", HOST_CHASSIS, k - 1);
    aoquad_outputs *outputs = nullptr;
    if (aoquad_outputs_open_channels(list, -1, 1, &outputs) != 0) {
        state.SkipWithError("open failed");
        daqmxsim_set_devices(nullptr);
        return;
    }
    std::vector<double> pass, play, first;
    bool failed = false;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        aoquad::signal::interleaveN(warm.data(), ch.data(), static_cast<std::size_t>(k),
                                    static_cast<std::size_t>(nObs));
        benchmark::DoNotOptimize(warm.data());
        pass.push_back(seconds(start));
        start = std::chrono::steady_clock::now();
        failed |= aoquad_outputs_play_n(outputs, ch.data(), k, nObs, 20000.0, block) != 0;
        play.push_back(seconds(start));
        state.SetIterationTime(play.back());
        start = std::chrono::steady_clock::now();
        failed |= aoquad_outputs_start_n(outputs, ch.data(), k, nObs, 20000.0, block) != 0;
        first.push_back(seconds(start));
        failed |= aoquad_outputs_wait(outputs, -1) != 0;
    }
    aoquad_outputs_close(outputs);
    daqmxsim_set_devices(nullptr);
    if (failed)
        state.SkipWithError("a playback failed");
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["interleave_ms"] = 1e3 * median(pass);
    state.counters["play_ratio"] = median(play) / median(pass);
    state.counters["first_scan_ratio"] = median(first) / median(pass);
}
BENCHMARK(PlayAgainstInterleaveOnKChannels)
    ->ArgName("channels")
    ->Arg(1)
    ->Arg(2)
    ->Arg(8)
    ->Arg(16)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
