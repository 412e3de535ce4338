#include "stream_player.h"

#include "host_driver.h"
#include "number_text.h"
#include "stream_plan.h"

#include "common/heap.h"
#include "common/monotonic_clock.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <utility>

namespace aoquad::host {
namespace {

// The block the library chooses: about this long at the playback's rate.
constexpr double kDefaultBlockSeconds = 0.1;

std::int64_t chooseBlock(const Signal &signal)
{
    if (signal.blockLength > 0)
        return std::min<std::int64_t>(signal.blockLength, signal.nObs);
    const double scans = std::floor(signal.rate * kDefaultBlockSeconds);
    // Compared as doubles first: a huge rate must not overflow the count.
    if (!(scans < static_cast<double>(signal.nObs)))
        return signal.nObs;
    return std::max<std::int64_t>(2, static_cast<std::int64_t>(scans));
}

// Two blocks, or the whole blocks that make up the floor when that is more;
// never more than the signal.
std::int64_t chooseBuffer(const Signal &signal, std::int64_t block)
{
    const double floorScans = static_cast<double>(bufferFloorScans(signal.rate));
    const std::int64_t blocks =
        std::max<std::int64_t>(2, static_cast<std::int64_t>(std::ceil(floorScans / block)));
    if (blocks > signal.nObs / block)
        return signal.nObs;
    return std::min(signal.nObs, blocks * block);
}

// "<operation> (playback)": what names the worker's calls.
struct PlaybackName {
    char text[64];
};

PlaybackName playbackName(const char *operation)
{
    PlaybackName name{};
    std::snprintf(name.text, sizeof name.text, "%s (playback)", operation);
    return name;
}

}  // namespace

// What the worker thread is handed: its plan and the start's outcome.
struct StreamPlayer::Job {
    StreamPlayer *player;
    const driver::Binding *binding;
    HeapPtr<Plan> plan;
    Outcome outcome;
};

void StreamPlayer::runJob(void *job)
{
    const HeapPtr<Job> owned(static_cast<Job *>(job));
    owned->player->work(*owned->binding, *owned->plan, owned->outcome);
}

StreamPlayer::StreamPlayer() = default;
StreamPlayer::~StreamPlayer() { worker_.join(); }

bool StreamPlayer::running() const
{
    ScopedLock hold(lock_);
    return state_ != State::Idle;
}

bool StreamPlayer::closed() const
{
    ScopedLock hold(lock_);
    return closed_;
}

bool StreamPlayer::claim(Outcome &out)
{
    ScopedLock hold(lock_);
    if (closed_) {
        out.own(AOQUAD_ERROR_INVALID_HANDLE, "The outputs were closed");
        return false;
    }
    // From here on an abort or a close stops this start.
    state_ = State::Starting;
    abortRequested_.store(false, std::memory_order_relaxed);
    ++playbacks_;
    generated_ = 0;
    final_ = Outcome{};
    feedEnded_ = feedFailed_ = finishing_ = streamFailed_ = false;
    return true;
}

void StreamPlayer::ended(const Outcome &final)
{
    final_ = final;
    // A stream that failed once it took scans: its later writes report it.
    // One that failed to begin was never a stream for them.
    streamFailed_ = stream_ != nullptr && final.failed() && final.status != AOQUAD_ERROR_ABORTED;
    if (own_ != nullptr) {
        own_->outcome = final;
        own_->filled = true;
        own_ = nullptr;
    }
    state_ = State::Idle;
    stream_ = nullptr;
    finishing_ = false;
    ended_.notifyAll();
}

void StreamPlayer::start(const driver::Binding &binding, const OutputChannels &outputs,
                         const char *taskName, const char *operation, const Signal &signal,
                         Outcome &out, OwnFinal *own)
{
    // Nothing runs: the last playback's worker has ended or is ending.
    worker_.join();
    if (!claim(out))
        return;
    HeapPtr<Plan> plan = makeHeap<Plan>();
    if (!plan) {
        out.own(AOQUAD_ERROR_OUT_OF_MEMORY, "Allocating the playback's plan");
    } else {
        plan->signal = signal;
        plan->operation = operation;
        plan->stop = &abortRequested_;
        {
            ScopedLock hold(lock_);
            own_ = own;
        }
        if (launch(binding, outputs, taskName, plan, out))
            return;
        if (!out.failed())
            out.own(AOQUAD_ERROR_ABORTED, "The playback was aborted before it started");
    }
    ScopedLock hold(lock_);
    endUnstarted(binding, plan.get(), out, out);  // with the failures to clear
}

bool StreamPlayer::launch(const driver::Binding &binding, const OutputChannels &outputs,
                          const char *taskName, HeapPtr<Plan> &plan, Outcome &out)
{
    if (!requireHostFunctions(binding, out))
        return false;
    const Signal &signal = plan->signal;
    using Kind = Plan::Kind;
    plan->kind = !signal.loop                             ? Kind::Once
                 : signal.nObs <= kRegeneratedScansAtMost ? Kind::RegeneratedLoop
                                                          : Kind::StreamedLoop;
    plan->total = !signal.loop        ? signal.nObs
                  : signal.repeats > 0 ? signal.repeats * signal.nObs
                                       : kUntilStopped;
    plan->block = chooseBlock(signal);
    plan->bufferScans =
        plan->kind == Kind::RegeneratedLoop ? signal.nObs : chooseBuffer(signal, plan->block);
    if (!plan->allocateScratch()) {
        out.own(AOQUAD_ERROR_OUT_OF_MEMORY,
                "Allocating the interleaved block of %" PRId64 " scans (%" PRId64 " bytes)",
                plan->block, plan->block * kBytesPerScan);
        return false;
    }
    std::int64_t outOfRange = -1;
    if (!plan->firstScanOutOfRange(outputs.minVolts, outputs.maxVolts, outOfRange))
        return false;

    TaskHandle &task = plan->task;
    const driver::Api &api = binding.api;
    const bool regenerates = plan->kind == Kind::RegeneratedLoop;
    const bool finite = plan->total != kUntilStopped;
    const NumberText rate = exactNumber(signal.rate);
    const bool configured =
        createOutputTask(binding, taskName, outputs, task, out) &&
        !out.driver(binding,
                    binding.host.DAQmxSetWriteRegenMode(
                        task, regenerates ? DAQmx_Val_AllowRegen : DAQmx_Val_DoNotAllowRegen),
                    regenerates ? "Letting the driver regenerate the waveform (DAQmxSetWriteRegenMode)"
                                : "Turning regeneration off (DAQmxSetWriteRegenMode)") &&
        (finite ? !out.driver(binding,
                              api.DAQmxCfgSampClkTiming(task, "", signal.rate, DAQmx_Val_Rising,
                                                        DAQmx_Val_FiniteSamps,
                                                        static_cast<uInt64>(plan->total)),
                              "Setting the sample clock to %s scans/s for %" PRId64
                              " scans (DAQmxCfgSampClkTiming)",
                              rate.text, plan->total)
                : !out.driver(binding,
                              api.DAQmxCfgSampClkTiming(task, "", signal.rate, DAQmx_Val_Rising,
                                                        DAQmx_Val_ContSamps,
                                                        static_cast<uInt64>(plan->bufferScans)),
                              "Setting the sample clock to %s scans/s, continuous "
                              "(DAQmxCfgSampClkTiming)",
                              rate.text)) &&
        !out.driver(binding,
                    api.DAQmxCfgOutputBuffer(task, static_cast<uInt32>(plan->bufferScans)),
                    "Sizing the output buffer to %" PRId64 " scans (DAQmxCfgOutputBuffer)",
                    plan->bufferScans);
    if (!configured)
        return false;
    // A value outside the declared range, anywhere in the signal, goes to
    // the driver first, on its own, so that it is refused before anything
    // is played.
    if (outOfRange >= 0 && plan->write(binding, outOfRange, 1, out)) {
        out.own(AOQUAD_ERROR_INVALID_ARGUMENT,
                "Scan %" PRId64 " holds a value outside the declared range %s to %s V",
                outOfRange, exactNumber(outputs.minVolts).text,
                exactNumber(outputs.maxVolts).text);
        return false;
    }
    bool filled = !out.failed();
    while (filled && plan->next < plan->bufferScans)
        filled = plan->writeNextBlock(binding, plan->bufferScans, out);
    if (!filled || plan->stopped() ||
        out.driver(binding, api.DAQmxStartTask(task), "Starting the generation (DAQmxStartTask)"))
        return false;
    plan->taskStarted = true;
    return hand(binding, plan, out);
}

bool StreamPlayer::hand(const driver::Binding &binding, HeapPtr<Plan> &plan, Outcome &out)
{
    HeapPtr<Job> job = makeHeap<Job>();
    if (!job) {
        out.own(AOQUAD_ERROR_OUT_OF_MEMORY, "Allocating the playback's plan");
        return false;
    }
    {
        ScopedLock hold(lock_);
        if (abortRequested_.load(std::memory_order_relaxed))
            return false;
        task_ = plan->task;
        state_ = State::Running;
    }
    job->player = this;
    job->binding = &binding;
    job->plan = std::move(plan);
    // The start's warnings, should they be the final status, name it.
    job->outcome = out;
    job->outcome.name(job->plan->operation);
    if (worker_.start(&StreamPlayer::runJob, job.get())) {
        job.release();  // the worker owns it now
        return true;
    }
    plan = std::move(job->plan);
    {
        ScopedLock hold(lock_);
        task_ = nullptr;
    }
    out.own(AOQUAD_ERROR_OUT_OF_MEMORY, "Starting the library's playback thread");
    return false;
}

void StreamPlayer::endUnstarted(const driver::Binding &binding, Plan *plan, const Outcome &final,
                                Outcome &out)
{
    if (plan != nullptr && plan->task != nullptr) {
        if (plan->taskStarted) {
            stopTask(binding, plan->task, out);
            readGenerated(binding, plan->task, generated_);
        }
        clearTask(binding, plan->task, out);
        plan->task = nullptr;
    }
    unstarted_.reset();
    ended(final);
}

void StreamPlayer::work(const driver::Binding &binding, Plan &plan, Outcome &outcome)
{
    bool going = true;
    while (going && plan.moreToWrite() && !plan.stopped())
        going = plan.writeNextBlock(
            binding, plan.total == kUntilStopped ? plan.next + plan.block : plan.total, outcome);
    if (going && !plan.stopped())
        outcome.driver(binding,
                       binding.api.DAQmxWaitUntilTaskDone(plan.task, DAQmx_Val_WaitInfinitely),
                       "Waiting for the generation to end (DAQmxWaitUntilTaskDone)");
    finish(binding, plan, outcome);
}

void StreamPlayer::finish(const driver::Binding &binding, Plan &plan, Outcome &outcome)
{
    const bool stream = plan.kind == Plan::Kind::Stream;
    {
        ScopedLock hold(lock_);
        task_ = nullptr;  // an abort that was under way is done with it now
        finishing_ = stream;
    }
    std::int64_t total = 0;
    Outcome cleanup;
    // Stopped first, so that its count is final (an abort from another
    // thread may have come after the worker's last look) and a write that
    // waits for room returns; cleared once no write is under way.
    stopTask(binding, plan.task, cleanup);
    if (stream) {
        ScopedLock hold(lock_);
        while (writing_)
            ended_.wait(hold);
    }
    readGenerated(binding, plan.task, total, cleanup);
    clearTask(binding, plan.task, cleanup);
    plan.task = nullptr;

    ScopedLock hold(lock_);
    generated_ = std::max(generated_, total);
    if (stream) {
        ended(streamFinal(plan, outcome, cleanup));
        return;
    }
    const bool complete = !outcome.failed() && !cleanup.failed() && plan.total != kUntilStopped &&
                          generated_ >= plan.total;
    Outcome final;
    if (abortRequested_.load(std::memory_order_relaxed) && !complete) {
        if (plan.total == kUntilStopped)
            final.own(AOQUAD_ERROR_ABORTED, "The loop was aborted after %" PRId64 " scans",
                      generated_);
        else
            final.own(AOQUAD_ERROR_ABORTED,
                      "The playback was aborted after %" PRId64 " of %" PRId64 " scans",
                      generated_, plan.total);
    } else {
        final = outcome;
        final.merge(cleanup);
        final.name(playbackName(plan.operation).text);
    }
    ended(final);
}

Outcome StreamPlayer::streamFinal(const Plan &plan, const Outcome &outcome,
                                  const Outcome &cleanup) const
{
    constexpr int32 kRanDry = -200290;
    const std::int64_t written = plan.next;
    const bool allOut = generated_ >= written;
    Outcome final;
    if (feedFailed_) {
        final = stoppedStream(feedFailure_, feedFailureName_, generated_, written);
    } else if (abortRequested_.load(std::memory_order_relaxed) && !(feedEnded_ && allOut)) {
        final.own(AOQUAD_ERROR_ABORTED,
                  "The stream was aborted after %" PRId64 " scans generated, of %" PRId64
                  " written",
                  generated_, written);
    } else if (feedEnded_ && allOut && (!outcome.failed() || outcome.status == kRanDry)) {
        // Ended by the host: running dry after the last scan is its end.
        if (!outcome.failed())
            final = outcome;
        final.merge(cleanup);
        final.name(playbackName(plan.operation).text);
    } else if (outcome.failed() || cleanup.failed()) {
        final = stoppedStream(outcome.failed() ? outcome : cleanup,
                              playbackName(plan.operation).text, generated_, written);
    } else {
        final.own(AOQUAD_ERROR_ABORTED,
                  "The stream's generation was stopped after %" PRId64 " scans, of %" PRId64
                  " written",
                  generated_, written);
    }
    return final;
}

void StreamPlayer::abort(const driver::Binding &binding, Outcome &out)
{
    ScopedLock hold(lock_);
    if (state_ == State::Idle)
        return;
    abortRequested_.store(true, std::memory_order_release);
    // Until this playback has ended, not one started after it.
    const std::uint64_t aborted = playbacks_;
    bool halted = false;
    while (state_ != State::Idle && playbacks_ == aborted) {
        if (task_ != nullptr && !halted) {
            // A start that still fills the buffer hears of it between two
            // pieces, before the task runs; a running task is stopped here.
            halted = true;
            readGenerated(binding, task_, generated_);
            // Wakes a write that waits for space, and the wait for the end.
            haltTask(binding, task_, out);
        } else if (unstarted_ != nullptr && !writing_) {
            // A stream whose generation has not started has no worker: the
            // abort clears its task.
            Outcome final;
            final.own(AOQUAD_ERROR_ABORTED,
                      "The stream was aborted before its generation started, %" PRId64
                      " scans written",
                      stream_->next);
            endUnstarted(binding, unstarted_.get(), final, out);
            return;
        }
        ended_.wait(hold);
    }
}

bool StreamPlayer::close(const driver::Binding &binding, Outcome &out)
{
    {
        ScopedLock hold(lock_);
        if (closed_)
            return false;
        closed_ = true;
    }
    abort(binding, out);
    return true;
}

void StreamPlayer::wait(double timeoutSeconds, Outcome &out)
{
    ScopedLock hold(lock_);
    if (timeoutSeconds < 0 || timeoutSeconds > kForeverSeconds) {
        while (state_ != State::Idle)
            ended_.wait(hold);
    } else {
        // Against a deadline: a spurious or early wake-up waits on for the
        // rest of the time only.
        const double deadline = monotonicSeconds() + timeoutSeconds;
        while (state_ != State::Idle) {
            const double left = deadline - monotonicSeconds();
            if (left <= 0) {
                out.own(AOQUAD_ERROR_TIMED_OUT,
                        "Waiting %s s for the playback to end: it goes on",
                        exactNumber(timeoutSeconds).text);
                return;
            }
            ended_.waitFor(hold, left);
        }
    }
    out.merge(final_);
}

void StreamPlayer::waitOwn(OwnFinal &own, Outcome &out)
{
    ScopedLock hold(lock_);
    while (!own.filled)
        ended_.wait(hold);
    out.merge(own.outcome);
}

void StreamPlayer::progress(const driver::Binding &binding, std::int64_t &generated, Outcome &out)
{
    ScopedLock hold(lock_);
    if (task_ != nullptr) {
        std::int64_t total = 0;
        const int32 status = readGenerated(binding, task_, total);
        if (!out.driver(binding, status, "%s", kReadingGenerated))
            generated_ = std::max(generated_, total);
    }
    generated = generated_;
}

}  // namespace aoquad::host
