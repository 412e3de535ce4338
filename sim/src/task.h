// A task as the driver keeps it, and the record of one generation.
#ifndef DAQMXSIM_TASK_H
#define DAQMXSIM_TASK_H

#include "driver_api.h"
#include "sample_buffer.h"
#include "task_handle.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace daqmxsim {

using Clock = std::chrono::steady_clock;

// Idle: not running (never started, stopped or aborted). Running: started;
// a hardware-timed generation is under way, or a software-timed task takes
// writes at once. Done: a finite generation has ended but the task has not
// been stopped yet; it still holds the module, as the driver keeps it in
// its running state until it is stopped.
enum class RunState { Idle, Running, Done };

struct Generation {
    double rate = 0;
    bool continuous = false;
    std::uint64_t scans = 0;          // planned length of a finite generation
    // Regeneration allowed: the buffer's `fill` scans repeat as needed.
    // Not allowed: the buffer is a ring of `ring` scans that the host keeps
    // filling; scan k sits in row k % ring, and a scan is generated once.
    bool regen = true;
    std::uint64_t ring = 0;
    Clock::time_point start;
    double scale = 1;                 // the time scale it started with
    // Set by a done#N rule: a negative status ends the generation after
    // `stop_at` scans; a warning only changes its status at the end.
    std::int32_t injected = 0;
    std::string injected_text;
    std::uint64_t stop_at = UINT64_MAX;

    bool ended = false;      // its samples are accounted for (capture, outputs)
    bool cancelled = false;  // ended by stop, abort, clear or reset: no done event
    bool released = false;   // waiters may return
    // Ended by a stop, abort or clear: a driver whose waits these do not
    // wake (DAQMXSIM_WAIT_WAKES=0) lets its waiters go only at `own_end`,
    // the moment the generation would have ended by itself (never, for
    // one that would not have), or at their own timeout.
    bool unheard = false;
    Clock::time_point own_end = Clock::time_point::max();
    std::uint64_t generated = 0;  // scans per channel, once ended
    std::uint64_t captured = 0;   // scans already handed to the capture
    // The last scan generated when a write reused its row of the ring, and
    // how many scans were generated then: what the outputs hold if the
    // generation ends before the next scan.
    std::vector<double> held_row;
    std::uint64_t held_after = 0;
    std::int32_t status = 0; // what the done event and the waiters get
    std::string error_text;  // their extended error text when status != 0
    std::thread::id callback_thread;  // while the done callback runs
    std::uint64_t every_n_fired = 0;  // every-N-samples events called so far
};

struct Channel {
    std::size_t output;    // the layout's number of its analog output
    double min;
    double max;
    std::string name;      // given at its creation; "" for its physical name
    std::string physical;  // "<module>/aoN"
    std::string description;
};

struct Task {
    std::uint64_t serial = 0;  // unique in the process: see task_handle.h
    std::string name;
    std::vector<Channel> channels;

    bool timed = false;  // a sample clock is configured
    double rate = 0;
    std::int32_t mode = DAQmx_Val_FiniteSamps;
    std::uint64_t samps_per_chan = 0;
    bool buffer_configured = false;
    std::uint64_t buffer_size = 0;  // per channel, when configured

    bool regen = true;         // DAQmx_Val_AllowRegen, the driver's default

    SampleBuffer buffer;       // scans of one value per channel
    std::uint64_t fill = 0;    // scans written since the last stop

    DAQmxDoneEventCallbackPtr done_callback = nullptr;
    void *done_data = nullptr;
    // The every-N-samples event: called every `every_n_samples` scans
    // generated; `every_n_thread` is the thread inside its callback.
    DAQmxEveryNSamplesEventCallbackPtr every_n_callback = nullptr;
    void *every_n_data = nullptr;
    std::uint32_t every_n_samples = 0;
    std::thread::id every_n_thread;

    RunState state = RunState::Idle;
    std::shared_ptr<Generation> generation;  // the latest
    bool cleared = false;
    // A device reset's abort, kept until the next start, stop or abort, so
    // that a wait begun after the reset still learns of it.
    std::int32_t abort_status = 0;
    std::string abort_text;

    TaskHandle handle() const { return handle_of(serial); }
    std::uint64_t buffer_scans() const { return buffer_configured ? buffer_size : samps_per_chan; }
};

}  // namespace daqmxsim

#endif
