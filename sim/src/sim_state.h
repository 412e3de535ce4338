// The simulator's one piece of global state, as a driver has: the devices
// and their outputs, the tasks, the settings. One lock guards all of it;
// the generation threads take it too, so everything (the trace included)
// happens in one order. The state is never destroyed: a host may exit while
// a generation thread still runs.
#ifndef DAQMXSIM_SIM_STATE_H
#define DAQMXSIM_SIM_STATE_H

#include "faults.h"
#include "generation_threads.h"
#include "layout.h"
#include "sample_buffer.h"
#include "settings.h"
#include "task_registry.h"
#include "timeline.h"
#include "trace_writer.h"
#include "trigger_schedule.h"
#include "wav_capture.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace daqmxsim {

struct Sim {
    std::mutex mutex;
    // Signalled whenever a generation ends or is released, or a task goes.
    std::condition_variable changed;
    // Signalled by each reset (counted), which ends the sleep of the calls
    // spending their latency or delay, and lets none begin while it runs:
    // one may be in a callback on a generation's thread, which it waits for.
    std::condition_variable reset_signal;
    std::uint64_t resets = 0;
    int resetting = 0;  // resets under way: one may come from that callback while another waits

    bool environment_read = false;
    Settings settings;
    TraceWriter trace;
    WavCapture capture;
    Timeline timeline;
    Faults faults;
    // The simulator's clock starts at its first call of any kind.
    const Clock::time_point epoch = Clock::now();

    TaskRegistry tasks;
    BufferPool buffers;
    Layout layout = Layout::standard();
    std::vector<double> outputs = std::vector<double>(layout.output_count());  // the level of each
    std::uint64_t generations = 0;    // started since start or reset
    std::vector<TriggerEntry> trigger_schedule;  // DAQMXSIM_TRIGGERS
    GenerationThreads threads;

    // Locks the state, reading the environment first if nobody has yet.
    std::unique_lock<std::mutex> lock();
    double seconds_at(Clock::time_point t) const { return std::chrono::duration<double>(t - epoch).count(); }

    // Write to the trace, the capture and the timeline, called with the
    // lock held. A file that cannot take what is written becomes a setting
    // that cannot be used: every later driver call fails, quoting it.
    void write_trace(const std::string &line);
    Appended write_capture(double rate, std::uint64_t scans, const CaptureSource &source);
    // What an append the caller made without the lock held says; called
    // with it held again.
    void capture_written(const Appended &appended);
    void write_timeline(std::uint64_t task, double start, double end, std::uint64_t scans, std::int32_t status,
                        std::size_t channels);

    // Another set of devices, every output at 0 V; only while no task lives.
    void use_layout(Layout devices);
};

Sim &sim();

}  // namespace daqmxsim

#endif
