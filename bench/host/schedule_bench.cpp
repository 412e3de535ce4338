// Schedules through the host interface, on the simulated chassis in this
// process (its threads' CPU counts too), capture off.
// ScheduleCpu: 1,000 segments of 1,000 scans (each its own part of the
// arrays) at 4 x 100,000 scans/s, time scale 1, 10 s; a thread adds them,
// keeping about 2 s ahead of the generation: the process's CPU time over
// the wall time (goal: at most 2 %), and whether it ran dry (goal: never).
// ScheduleAgainstStream: 1,000 segments of 6,000 scans at time scale 0,
// from the begin to the end of the wait, against a stream of the same
// scans written in blocks of 6,000, side by side (goal: at most 1.2 times
// the stream's time).
#include "host_session.h"
#include "quiet_console.h"
#include "side_by_side.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/resource.h>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto s = [](const timeval &t) { return t.tv_sec + t.tv_usec * 1e-6; };
    return s(usage.ru_utime) + s(usage.ru_stime);
}

// The four channels of scans [from, from + n) of `w`, as a segment.
struct Part {
    Part(const FourSines &w, int64 from) : channel{w.at(0, from), w.at(1, from), w.at(2, from), w.at(3, from)} {}
    const double *channel[4];
};

int32 addPart(aoquad_outputs *outputs, const FourSines &w, int64 from, int64 n)
{
    const Part part(w, from);
    return aoquad_outputs_schedule_add(outputs, part.channel, 4, n, 1, nullptr);
}

void ScheduleCpu(benchmark::State &state)
{
    constexpr int64 kSegments = 1000, kScans = 1000, kAhead = 200;  // 2 s of segments
    const FourSines w(kSegments * kScans, 100.0);
    quietSimulator(1.0);
    aoquad_outputs *outputs = openOrSkip(state);
    if (outputs == nullptr)
        return;
    double share = 0;
    int32 waited = 0, adds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu = cpuSeconds();
        if (aoquad_outputs_schedule_begin(outputs, 100000.0, 0) != 0)
            state.SkipWithError("schedule_begin failed");
        int64 next = 0;
        for (; next < kAhead; ++next) adds |= addPart(outputs, w, next * kScans, kScans);
        adds |= aoquad_outputs_schedule_start(outputs);
        std::thread adder([&] {
            while (next < kSegments && adds == 0) {
                int64 released = 0;
                aoquad_outputs_schedule_status(outputs, nullptr, &released);
                for (; next < kSegments && next < released + kAhead; ++next)
                    adds |= addPart(outputs, w, next * kScans, kScans);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            adds |= aoquad_outputs_schedule_end(outputs);
        });
        adder.join();
        waited = aoquad_outputs_wait(outputs, -1);
        share = (cpuSeconds() - cpu) / seconds(start);
    }
    aoquad_outputs_close(outputs);
    if (adds != 0)
        state.SkipWithError("an add failed");
    state.counters["cpu_percent"] = 100 * share;
    state.counters["ran_dry"] = waited != 0 ? 1 : 0;
}
BENCHMARK(ScheduleCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

void ScheduleAgainstStream(benchmark::State &state)
{
    constexpr int64 kSegments = 1000;
    constexpr int32 kScans = 6000;
    const FourSines w(kSegments * kScans, 100.0);
    quietSimulator(0.0);
    aoquad_outputs *outputs = openOrSkip(state);
    if (outputs == nullptr)
        return;
    bool failed = false;
    const SideBySide t = runSideBySide(
        state,
        [&] {
            const auto start = std::chrono::steady_clock::now();
            failed |= aoquad_outputs_schedule_begin(outputs, 100000.0, 0) != 0;
            for (int64 s = 0; s < kSegments; ++s) failed |= addPart(outputs, w, s * kScans, kScans) != 0;
            failed |= aoquad_outputs_schedule_start(outputs) != 0;
            failed |= aoquad_outputs_schedule_end(outputs) != 0;
            failed |= aoquad_outputs_wait(outputs, -1) != 0;
            return seconds(start);
        },
        [&] {
            const auto start = std::chrono::steady_clock::now();
            failed |= aoquad_outputs_stream_begin(outputs, 100000.0, 0) != 0;
            for (int64 s = 0; s < kSegments; ++s) {
                const Part part(w, s * kScans);
                failed |= aoquad_outputs_stream_write_n(outputs, part.channel, 4, kScans, -1,
                                                        nullptr) != 0;
            }
            failed |= aoquad_outputs_stream_end(outputs) != 0;
            failed |= aoquad_outputs_wait(outputs, -1) != 0;
            return seconds(start);
        });
    aoquad_outputs_close(outputs);
    if (failed)
        state.SkipWithError("a playback failed");
    reportSideBySide(state, t, "schedule_ms", "stream_ms");
}
BENCHMARK(ScheduleAgainstStream)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
