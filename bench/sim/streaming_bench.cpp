// A gapless playback's driver side: 6,000,000 scans of four channels
// streamed in blocks of 100,000 through a generation that does not
// regenerate, on the simulated chassis at time scale 0, against one copy of
// the same bytes into warm memory of the simulator's buffer size. The
// simulator may add no copy and no allocation per block once its buffer
// exists; both are counted.
#include "allocation_count.h"
#include "daqmx_api.h"
#include "daqmxsim.h"
#include "ratio_report.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kScans = 6000000;
constexpr std::size_t kBlock = 100000;
constexpr std::size_t kBufferScans = 3 * kBlock;  // a few blocks, as a streaming host sizes it
constexpr std::size_t kChannels = 4;

const std::vector<double> &signal()
{
    static const std::vector<double> values = [] {
        std::vector<double> v(kScans * kChannels);
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = 0.5 * std::sin(1e-4 * static_cast<double>(i));
        return v;
    }();
    return values;
}

int32 writeBlock(TaskHandle task, const double *block)
{
    int32 written = 0;
    const int32 status = DAQmxWriteAnalogF64(task, static_cast<int32>(kBlock), 0, 10.0,
                                             DAQmx_Val_GroupByScanNumber, block, &written, nullptr);
    return status != 0 ? status : written == static_cast<int32>(kBlock) ? 0 : -1;
}

void StreamThroughSimulator(benchmark::State &state)
{
    const std::vector<double> &values = signal();
    daqmxsim_reset();
    daqmxsim_set_time_scale(0.0);
    daqmxsim_set_trace(nullptr);
    daqmxsim_set_capture(nullptr);
    daqmxsim_set_timeline(nullptr);
    long blockAllocations = 0;
    unsigned long long simulatorBytes = 0;
    int failures = 0;
    bool first = true;
    for (auto _ : state) {
        state.PauseTiming();
        TaskHandle task = nullptr;
        failures += DAQmxCreateTask("stream", &task) != 0;
        failures += DAQmxCreateAOVoltageChan(task, STREAM_CHANNELS, "", -1.0, 1.0, DAQmx_Val_Volts, "") != 0;
        failures += DAQmxCfgSampClkTiming(task, "", 100000.0, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, kScans) != 0;
        failures += DAQmxCfgOutputBuffer(task, kBufferScans) != 0;
        failures += DAQmxSetWriteRegenMode(task, DAQmx_Val_DoNotAllowRegen) != 0;
        const unsigned long long bytesBefore = daqmxsim_sample_bytes_allocated();
        state.ResumeTiming();

        failures += writeBlock(task, values.data()) != 0;
        failures += DAQmxStartTask(task) != 0;
        const long allocationsBefore = allocationCount();
        for (std::size_t at = kBlock; at < kScans; at += kBlock)
            failures += writeBlock(task, values.data() + at * kChannels) != 0;
        blockAllocations += allocationCount() - allocationsBefore;
        failures += DAQmxWaitUntilTaskDone(task, -1) != 0;

        state.PauseTiming();
        // A cleared task's buffer stays as the spare that the next task
        // takes over: the runs after the first should allocate nothing.
        if (!first)
            simulatorBytes += daqmxsim_sample_bytes_allocated() - bytesBefore;
        first = false;
        failures += DAQmxClearTask(task) != 0;
        state.ResumeTiming();
    }
    if (failures != 0)
        state.SkipWithError("a driver call failed");
    const double n = static_cast<double>(state.iterations());
    state.counters["allocs_per_block"] = blockAllocations / n / (kScans / kBlock - 1);
    state.counters["sample_MB_after_first"] = static_cast<double>(simulatorBytes) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kScans * kChannels * sizeof(double)));
}

void CopyIntoWarmMemory(benchmark::State &state)
{
    const std::vector<double> &values = signal();
    std::vector<double> ring(kBufferScans * kChannels, 0.0);  // written once: warm
    for (auto _ : state) {
        for (std::size_t at = 0; at < kScans; at += kBlock) {
            double *to = ring.data() + (at % kBufferScans) * kChannels;
            std::memcpy(to, values.data() + at * kChannels, kBlock * kChannels * sizeof(double));
            benchmark::DoNotOptimize(to);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kScans * kChannels * sizeof(double)));
}

BENCHMARK(StreamThroughSimulator)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(10);
BENCHMARK(CopyIntoWarmMemory)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(10);

// Each block is one copy into the simulator's buffer, as the baseline is,
// and the generation's pass over the scans it consumes on the simulator's
// own thread, which shares the memory's bandwidth: 1.19 to 1.32 measured on
// a 15-core machine under a load of 2 to 3, so the goal is 1.35.
const std::vector<RatioGoal> kGoals = {
    {"stream 6,000,000 scans in 100,000s / memcpy", "StreamThroughSimulator/iterations:5/repeats:10",
     "CopyIntoWarmMemory/iterations:5/repeats:10", 1.35},
};

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    signal();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::fflush(stdout);
    reporter.printRatios(kGoals);
    return 0;
}
