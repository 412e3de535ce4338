// The simulator's one piece of global state, as a driver has: the chassis's
// outputs and module, the tasks, the settings. One lock guards all of it;
// the generation threads take it too, so everything (the trace included)
// happens in one order. The state is never destroyed: a host may exit while
// a generation thread still runs.
#ifndef DAQMXSIM_SIM_STATE_H
#define DAQMXSIM_SIM_STATE_H

#include "chassis.h"
#include "faults.h"
#include "generation_threads.h"
#include "sample_buffer.h"
#include "settings.h"
#include "task_registry.h"
#include "timeline.h"
#include "trace_writer.h"
#include "wav_capture.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace daqmxsim {

struct Sim {
    std::mutex mutex;
    // Signalled whenever a generation ends or is released, or a task goes.
    std::condition_variable changed;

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
    double outputs[chassis::kOutputs] = {};
    std::uint64_t module_holder = 0;  // serial of the task that holds the module, 0 for none
    std::uint64_t generations = 0;    // started since start or reset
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
    void write_timeline(std::uint64_t task, double start, double end, std::uint64_t scans, std::int32_t status);
};

Sim &sim();

}  // namespace daqmxsim

#endif
