// Gapless playback: one non-regenerating, finite, sample-clock-timed
// generation of the whole signal, fed block by block into a driver buffer
// of two blocks, or of about half a second when that is more, by a worker
// thread of the library's own while it runs. The library's memory is one
// interleaved block; the caller's arrays are only read. An abort is heard
// between pieces of a block, so that it never waits for a long block to be
// interleaved or checked, whether the playback runs or its start still
// fills the buffer.
#ifndef AOQUAD_HOST_STREAM_PLAYER_H
#define AOQUAD_HOST_STREAM_PLAYER_H

#include "host_driver.h"

#include "common/cond_var.h"
#include "common/heap.h"
#include "common/mutex.h"
#include "common/thread.h"

#include <atomic>
#include <cstdint>

namespace aoquad::host {

// The caller's signal, as the host interface hands it over.
struct Signal {
    const float64 *channel[4];
    std::int64_t nObs;
    float64 rate;
    int32 blockLength;  // scans per write; 0 lets the library choose
};

class StreamPlayer {
public:
    StreamPlayer() = default;
    StreamPlayer(const StreamPlayer &) = delete;
    StreamPlayer &operator=(const StreamPlayer &) = delete;
    ~StreamPlayer();

    // With the owner's lock held, which serialises it against the owner's
    // other operations. Starts a playback of `signal` on a task named
    // `taskName`; nothing may run. Returns with the generation running, or
    // with `out` failed and no task left: the aborted code when an abort or
    // a close came first.
    void start(const driver::Binding &binding, const OutputChannels &outputs,
               const char *taskName, const Signal &signal, Outcome &out);
    bool running() const;

    // From any thread, never held up by a start or a playback.
    // Stops what runs or starts, and returns once the library no longer
    // reads the signal or touches the task.
    void abort(const driver::Binding &binding, Outcome &out);
    // As abort, and refuses every later start; false when it was closed
    // already.
    bool close(const driver::Binding &binding, Outcome &out);
    bool closed() const;
    // Waits up to `timeoutSeconds` (negative: without limit) for the end;
    // `out` gets the final status, or the timed-out code.
    void wait(double timeoutSeconds, Outcome &out);
    void progress(const driver::Binding &binding, std::int64_t &generated, Outcome &out);

private:
    struct Plan;
    struct Job;
    enum class State { Idle, Starting, Running };
    static void runJob(void *job);
    // The part of start after it has claimed the player: true with the
    // generation running on the worker; false on a failure, in `out`, or
    // when an abort was asked for, with the plan's task still to clear.
    bool launch(const driver::Binding &binding, const OutputChannels &outputs,
                const char *taskName, HeapPtr<Plan> &plan, Outcome &out);
    void work(const driver::Binding &binding, Plan &plan, Outcome &outcome);
    void finish(const driver::Binding &binding, Plan &plan, Outcome &outcome);
    // Ends a start that failed or was aborted: clears the plan's task (when
    // there is a plan) and makes `out` the final status.
    void endStart(const driver::Binding &binding, Plan *plan, Outcome &out);

    mutable Mutex lock_;
    CondVar ended_;
    // The running task, or null. The worker drops it here before it stops
    // and clears it, so that an abort never touches a cleared task.
    TaskHandle task_ = nullptr;
    State state_ = State::Idle;
    bool closed_ = false;
    std::uint64_t playbacks_ = 0;  // started so far: the one an abort waits for
    // Set under lock_; read without it between pieces of work.
    std::atomic<bool> abortRequested_{false};
    std::int64_t generated_ = 0;
    Outcome final_;  // the last playback's status, once it has ended
    // Started and joined by start (under the owner's lock) and the
    // destructor only.
    Thread worker_;
};

}  // namespace aoquad::host

#endif
