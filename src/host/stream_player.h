// Gapless playback: one non-regenerating, finite, sample-clock-timed
// generation of the whole signal, fed block by block into a driver buffer
// of two blocks, or of about half a second when that is more, by a worker
// thread of the library's own while it runs. The library's memory is one
// interleaved block; the caller's arrays are only read.
#ifndef AOQUAD_HOST_STREAM_PLAYER_H
#define AOQUAD_HOST_STREAM_PLAYER_H

#include "host_driver.h"

#include "common/cond_var.h"
#include "common/mutex.h"
#include "common/thread.h"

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

    // These three with the owner's lock held, which serialises them.
    // Starts a playback of `signal` on a task named `taskName`; nothing may
    // run. Returns with the generation running, or with `out` failed and
    // no task left.
    void start(const driver::Binding &binding, const OutputChannels &outputs,
               const char *taskName, const Signal &signal, Outcome &out);
    // Stops what runs and returns once the worker has ended.
    void abort(const driver::Binding &binding, Outcome &out);
    bool running() const;

    // From any thread, never held up by a playback.
    // Waits up to `timeoutSeconds` (negative: without limit) for the end;
    // `out` gets the final status, or the timed-out code.
    void wait(double timeoutSeconds, Outcome &out);
    void progress(const driver::Binding &binding, std::int64_t &generated, Outcome &out);

private:
    struct Plan;
    struct Job;
    static void runJob(void *job);
    void work(const driver::Binding &binding, Plan &plan, Outcome &outcome);
    void finish(const driver::Binding &binding, Plan &plan, Outcome &outcome);
    bool abortRequested() const;
    void joinWorker();

    mutable Mutex lock_;
    CondVar ended_;
    // The running task, or null. The worker drops it here before it stops
    // and clears it, so that an abort never touches a cleared task.
    TaskHandle task_ = nullptr;
    bool running_ = false;
    bool abortRequested_ = false;
    std::int64_t generated_ = 0;
    Outcome final_;  // the last playback's status, once it has ended
    Thread worker_;
};

}  // namespace aoquad::host

#endif
