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
    // Scan k sits in row k % ring of the buffer. Regeneration allowed: the
    // `ring` scans written before the start repeat as needed, and a write
    // while it runs replaces the rows the generation has passed.
    // Not allowed: the buffer is a ring of `ring` scans that the host keeps
    // filling, and a scan is generated once.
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
    // A capture that failed (its file, or its limit) ends the generation at
    // the last scan it holds, with this status and text.
    std::int32_t capture_status = 0;
    std::string capture_text;
    // A regenerating generation's capture is written by its own thread, a
    // piece of at most this many scans at a time (0: none; see
    // capture_pieces.h), from this buffer.
    std::uint64_t piece_scans = 0;
    std::vector<double> piece;
    // Armed: started with a start trigger and waiting for its edge on this
    // terminal (due at `edge_at` when the trigger schedule names it); its
    // `start` is the edge's moment.
    bool armed = false;
    std::string trigger_terminal;
    Clock::time_point edge_at = Clock::time_point::max();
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
    double rate = 0;           // as the clock runs it: coerced
    double requested_rate = 0; // as asked: a start checks it against the modules again
    std::string clock_source;  // "" for the module's own clock
    std::int32_t clock_edge = DAQmx_Val_Rising;
    // The start trigger: a digital edge on a terminal (the name as given),
    // routed at the commit or the start; or none.
    bool triggered = false;
    std::string trigger_source;
    std::int32_t trigger_edge = DAQmx_Val_Rising;
    std::int32_t mode = DAQmx_Val_FiniteSamps;
    std::uint64_t samps_per_chan = 0;
    bool buffer_configured = false;
    std::uint64_t buffer_size = 0;  // per channel, when configured

    bool regen = true;         // DAQmx_Val_AllowRegen, the driver's default

    SampleBuffer buffer;       // scans of one value per channel
    // Scans written since the last stop: the write position. A generation
    // that regenerates keeps counting the writes made while it runs.
    std::uint64_t fill = 0;
    // Scans a stop left in the buffer, as written, for the next start to
    // play again; a write before that start replaces them.
    std::uint64_t kept = 0;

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
    // A change of configuration: what was written means nothing now.
    void drop_written() { fill = kept = 0; }
    std::uint64_t buffer_scans() const { return buffer_configured ? buffer_size : samps_per_chan; }
};

}  // namespace daqmxsim

#endif
