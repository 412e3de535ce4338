#include "stream_player.h"

#include "host_driver.h"

#include "common/heap.h"
#include "common/monotonic_clock.h"
#include "common/sample_array.h"
#include "signal/interleave_kernel.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <utility>

namespace aoquad::host {
namespace {

constexpr int kChannels = 4;
constexpr std::int64_t kBytesPerScan = kChannels * sizeof(float64);
// The block the library chooses: about this long at the playback's rate.
constexpr double kDefaultBlockSeconds = 0.1;
// The driver's buffer holds at least this long, in whole blocks, so that a
// writer of short blocks may be late by a good part of it without the
// generation running dry; but no more scans than this for it.
constexpr double kBufferFloorSeconds = 0.5;
constexpr std::int64_t kBufferFloorScansAtMost = std::int64_t(1) << 22;
// Work on the signal is done in pieces of this many scans, between which an
// abort is heard.
constexpr std::int64_t kPieceScans = std::int64_t(1) << 20;
// A wait longer than this waits without limit.
constexpr double kForeverSeconds = 1e9;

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
    const double floorScans = std::min(std::ceil(signal.rate * kBufferFloorSeconds),
                                       static_cast<double>(kBufferFloorScansAtMost));
    const std::int64_t blocks =
        std::max<std::int64_t>(2, static_cast<std::int64_t>(std::ceil(floorScans / block)));
    if (blocks > signal.nObs / block)
        return signal.nObs;
    return std::min(signal.nObs, blocks * block);
}

constexpr char kReadingGenerated[] =
    "Reading how many scans were generated (DAQmxGetWriteTotalSampPerChanGenerated)";

// The driver's count of scans per channel that `task` generated, into
// `generated` when the driver gives it (left as it was when not).
int32 readGenerated(const driver::Binding &binding, TaskHandle task, std::int64_t &generated)
{
    uInt64 total = 0;
    const int32 status = binding.host.DAQmxGetWriteTotalSampPerChanGenerated(task, &total);
    if (status >= 0)
        generated = static_cast<std::int64_t>(total);
    return status;
}

// Stops `task`, so that its count of scans is final (an abort from another
// thread may have come after the worker's last look), reads the count into
// `generated`, reporting a failure to read it in `out` only when
// `reportCount`, and clears the task.
void stopCountAndClear(const driver::Binding &binding, TaskHandle task, std::int64_t &generated,
                       bool reportCount, Outcome &out)
{
    stopTask(binding, task, out);
    const int32 status = readGenerated(binding, task, generated);
    if (reportCount)
        out.driver(binding, status, "%s", kReadingGenerated);
    clearTask(binding, task, out);
}

}  // namespace

struct StreamPlayer::Plan {
    Signal signal;
    const std::atomic<bool> *stop = nullptr;  // an abort was asked for
    TaskHandle task = nullptr;
    bool taskStarted = false;
    std::int64_t block = 0;        // scans per write
    std::int64_t bufferScans = 0;  // the driver's buffer
    std::int64_t next = 0;         // the first scan not yet written
    SampleArray scratch;           // one interleaved block

    bool stopped() const { return stop->load(std::memory_order_acquire); }

    bool allocateScratch()
    {
        if (block > static_cast<std::int64_t>(SIZE_MAX / kBytesPerScan))
            return false;
        scratch = allocateSamples(static_cast<std::size_t>(block) * kChannels);
        return scratch != nullptr;
    }

    // The first scan that holds a value outside [minVolts, maxVolts] (NaN
    // included) on any channel, or -1, in `first`. False, without it, when
    // an abort was asked for.
    bool firstScanOutOfRange(float64 minVolts, float64 maxVolts, std::int64_t &first) const
    {
        for (std::int64_t from = 0; from < signal.nObs; from += kPieceScans) {
            if (stopped())
                return false;
            std::int64_t end = std::min(signal.nObs, from + kPieceScans);
            for (const float64 *samples : signal.channel) {
                for (std::int64_t i = from; i < end; ++i) {
                    if (!(samples[i] >= minVolts && samples[i] <= maxVolts)) {
                        end = i;
                        break;
                    }
                }
            }
            if (end < std::min(signal.nObs, from + kPieceScans)) {
                first = end;
                return true;
            }
        }
        first = -1;
        return true;
    }

    // Interleaves `count` scans from `first` into the scratch block, in
    // pieces, and writes them, waiting as long as it takes for space in the
    // buffer. False on an error, in `out`, or when an abort was asked for.
    bool write(const driver::Binding &binding, std::int64_t first, std::int64_t count,
               Outcome &out)
    {
        for (std::int64_t done = 0; done < count;) {
            if (stopped())
                return false;
            const std::int64_t piece = std::min(kPieceScans, count - done);
            const std::size_t at = static_cast<std::size_t>(first + done);
            const signal::Channels4 from{{signal.channel[0] + at, signal.channel[1] + at,
                                          signal.channel[2] + at, signal.channel[3] + at}};
            signal::interleave4Piece(scratch.get() + done * kChannels, from,
                                     static_cast<std::size_t>(piece), static_cast<std::size_t>(count));
            done += piece;
        }
        int32 written = 0;
        const int32 status = binding.api.DAQmxWriteAnalogF64(
            task, static_cast<int32>(count), 0, DAQmx_Val_WaitInfinitely,
            DAQmx_Val_GroupByScanNumber, scratch.get(), &written, nullptr);
        return !out.driver(binding, status,
                           "Writing scans %" PRId64 " to %" PRId64 " of %" PRId64
                           " to the driver's buffer (DAQmxWriteAnalogF64)",
                           first, first + count - 1, signal.nObs);
    }

    bool writeNextBlock(const driver::Binding &binding, Outcome &out)
    {
        const std::int64_t count = std::min(block, signal.nObs - next);
        if (!write(binding, next, count, out))
            return false;
        next += count;
        return true;
    }
};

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

void StreamPlayer::start(const driver::Binding &binding, const OutputChannels &outputs,
                         const char *taskName, const Signal &signal, Outcome &out)
{
    // Nothing runs: the last playback's worker has ended or is ending.
    worker_.join();
    {
        ScopedLock hold(lock_);
        if (closed_) {
            out.own(AOQUAD_ERROR_INVALID_HANDLE, "The outputs were closed");
            return;
        }
        // From here on an abort or a close stops this start.
        state_ = State::Starting;
        abortRequested_.store(false, std::memory_order_relaxed);
        ++playbacks_;
        generated_ = 0;
        final_ = Outcome{};
    }
    HeapPtr<Plan> plan = makeHeap<Plan>();
    if (!plan) {
        out.own(AOQUAD_ERROR_OUT_OF_MEMORY, "Allocating the playback's plan");
    } else {
        plan->signal = signal;
        plan->stop = &abortRequested_;
        if (launch(binding, outputs, taskName, plan, out))
            return;
        if (!out.failed())
            out.own(AOQUAD_ERROR_ABORTED, "The playback was aborted before it started");
    }
    endStart(binding, plan.get(), out);
}

bool StreamPlayer::launch(const driver::Binding &binding, const OutputChannels &outputs,
                          const char *taskName, HeapPtr<Plan> &plan, Outcome &out)
{
    if (!requireHostFunctions(binding, out))
        return false;
    HeapPtr<Job> job = makeHeap<Job>();
    if (!job) {
        out.own(AOQUAD_ERROR_OUT_OF_MEMORY, "Allocating the playback's plan");
        return false;
    }
    const Signal &signal = plan->signal;
    plan->block = chooseBlock(signal);
    plan->bufferScans = chooseBuffer(signal, plan->block);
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
    const bool configured =
        createOutputTask(binding, taskName, outputs, task, out) &&
        !out.driver(binding,
                    binding.host.DAQmxSetWriteRegenMode(task, DAQmx_Val_DoNotAllowRegen),
                    "Turning regeneration off (DAQmxSetWriteRegenMode)") &&
        !out.driver(binding,
                    api.DAQmxCfgSampClkTiming(task, "", signal.rate, DAQmx_Val_Rising,
                                              DAQmx_Val_FiniteSamps,
                                              static_cast<uInt64>(signal.nObs)),
                    "Setting the sample clock to %g scans/s for %" PRId64
                    " scans (DAQmxCfgSampClkTiming)",
                    signal.rate, signal.nObs) &&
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
                "Scan %" PRId64 " holds a value outside the declared range %g to %g V",
                outOfRange, outputs.minVolts, outputs.maxVolts);
        return false;
    }
    bool filled = !out.failed();
    while (filled && plan->next < plan->bufferScans)
        filled = plan->writeNextBlock(binding, out);
    if (!filled || plan->stopped() ||
        out.driver(binding, api.DAQmxStartTask(task), "Starting the generation (DAQmxStartTask)"))
        return false;
    plan->taskStarted = true;

    {
        ScopedLock hold(lock_);
        if (abortRequested_.load(std::memory_order_relaxed))
            return false;
        task_ = task;
        state_ = State::Running;
    }
    job->player = this;
    job->binding = &binding;
    job->plan = std::move(plan);
    job->outcome = out;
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

void StreamPlayer::endStart(const driver::Binding &binding, Plan *plan, Outcome &out)
{
    std::int64_t generated = 0;
    if (plan != nullptr && plan->task != nullptr) {
        if (plan->taskStarted) {
            stopCountAndClear(binding, plan->task, generated, false, out);
        } else {
            clearTask(binding, plan->task, out);
        }
        plan->task = nullptr;
    }
    ScopedLock hold(lock_);
    generated_ = generated;
    final_ = out;
    state_ = State::Idle;
    ended_.notifyAll();
}

void StreamPlayer::work(const driver::Binding &binding, Plan &plan, Outcome &outcome)
{
    bool going = true;
    while (going && plan.next < plan.signal.nObs && !plan.stopped())
        going = plan.writeNextBlock(binding, outcome);
    if (going && !plan.stopped())
        outcome.driver(binding,
                       binding.api.DAQmxWaitUntilTaskDone(plan.task, DAQmx_Val_WaitInfinitely),
                       "Waiting for the generation to end (DAQmxWaitUntilTaskDone)");
    finish(binding, plan, outcome);
}

void StreamPlayer::finish(const driver::Binding &binding, Plan &plan, Outcome &outcome)
{
    {
        ScopedLock hold(lock_);
        task_ = nullptr;  // an abort that was under way is done with it now
    }
    std::int64_t total = 0;
    Outcome cleanup;
    stopCountAndClear(binding, plan.task, total, true, cleanup);

    ScopedLock hold(lock_);
    generated_ = std::max(generated_, total);
    const bool complete = !outcome.failed() && !cleanup.failed() && generated_ >= plan.signal.nObs;
    if (abortRequested_.load(std::memory_order_relaxed) && !complete) {
        final_ = Outcome{};
        final_.own(AOQUAD_ERROR_ABORTED,
                   "The playback was aborted after %" PRId64 " of %" PRId64 " scans",
                   generated_, plan.signal.nObs);
    } else {
        outcome.merge(cleanup);
        final_ = outcome;
    }
    state_ = State::Idle;
    ended_.notifyAll();
}

void StreamPlayer::abort(const driver::Binding &binding, Outcome &out)
{
    ScopedLock hold(lock_);
    if (state_ == State::Idle)
        return;
    abortRequested_.store(true, std::memory_order_release);
    // A start that still fills the buffer hears of it between two pieces,
    // before the task runs; a running task is stopped here.
    if (task_ != nullptr) {
        readGenerated(binding, task_, generated_);
        // Wakes a write that waits for space, and the wait for the end.
        if (out.driver(binding, binding.host.DAQmxTaskControl(task_, DAQmx_Val_Task_Abort),
                       "Aborting the generation (DAQmxTaskControl)"))
            out.driver(binding, binding.api.DAQmxStopTask(task_),
                       "Stopping the generation (DAQmxStopTask)");
    }
    // Until this playback has ended, not one started after it.
    const std::uint64_t aborted = playbacks_;
    while (state_ != State::Idle && playbacks_ == aborted)
        ended_.wait(hold);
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
                        "Waiting %g s for the playback to end: it goes on", timeoutSeconds);
                return;
            }
            ended_.waitFor(hold, left);
        }
    }
    out.merge(final_);
}

void StreamPlayer::progress(const driver::Binding &binding, std::int64_t &generated, Outcome &out)
{
    ScopedLock hold(lock_);
    if (task_ != nullptr) {
        std::int64_t total = 0;
        if (!out.driver(binding, readGenerated(binding, task_, total), "%s", kReadingGenerated))
            generated_ = std::max(generated_, total);
    }
    generated = generated_;
}

}  // namespace aoquad::host
