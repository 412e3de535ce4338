#include "player.h"

#include "paired_writes.h"

#include "common/heap.h"
#include "common/monotonic_clock.h"
#include "common/number_text.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <utility>

namespace aoquad::player {
namespace {

// The block the library chooses: about this long at the playback's rate.
constexpr double kDefaultBlockSeconds = 0.1;
// The worker's first look at the generation's end comes this soon, and
// each next one twice as late, up to kSliceSeconds: a playback that ends at
// once (time scale 0) ends at once, and one that runs is counted early.
constexpr double kFirstSliceSeconds = 0.00005;
// A finite generation is waited for this long beyond the time its clock
// gives it.
constexpr double kEndMarginSeconds = 0.02;
// How often the worker refreshes its count while it writes blocks.
constexpr double kCountSeconds = 0.05;
// How long an abort waits for the end of a playback whose ender is held
// up in a driver call of its own, once the caller's arrays are no longer
// read.
constexpr double kAbortPatienceSeconds = 0.06;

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

}  // namespace

PlaybackName playbackName(const char *operation)
{
    PlaybackName name{};
    std::snprintf(name.text, sizeof name.text, "%s (playback)", operation);
    return name;
}

Outcome stoppedStream(const Outcome &cause, const char *operation, std::int64_t generated,
                      std::int64_t written);

Player::~Player() { worker_.join(); }

void Player::moveTo(Phase to)
{
    // A move the table does not allow is a fault of the player's own: it
    // stays where it is rather than reach a phase that nothing leaves.
    if (!canMove(phase_, to))
        return;
    phase_ = to;
    changed_.notifyAll();
}

bool Player::busy() const
{
    ScopedLock hold(lock_);
    return underWay(phase_);
}

bool Player::closed() const
{
    ScopedLock hold(lock_);
    return closed_;
}

void Player::awaitEnding()
{
    ScopedLock hold(lock_);
    while (phase_ == Phase::Ending)
        changed_.wait(hold);
}

bool Player::idle(const char *doing, Outcome &out)
{
    awaitEnding();
    for (;;) {
        if (idleNow(doing, out))
            return true;
        if (out.failed())
            return false;
        awaitEnding();
    }
}

bool Player::idleNow(const char *doing, Outcome &out)
{
    ScopedLock hold(lock_);
    if (phase_ == Phase::Ending)
        return false;
    if (closed_) {
        out.own(AOQUAD_ERROR_INVALID_HANDLE, "The outputs were closed");
        return false;
    }
    if (!underWay(phase_))
        return true;
    out.own(AOQUAD_ERROR_BUSY, "%s: a playback runs on these outputs", doing);
    return false;
}

bool Player::claim(const driver::Binding &binding, HeapPtr<Playback> &playback,
                   const PlaybackSettings &settings, const char *doing, OwnFinal *own,
                   Outcome &out)
{
    {
        ScopedLock hold(lock_);
        while (phase_ == Phase::Ending)
            changed_.wait(hold);
        if (closed_) {
            out.own(AOQUAD_ERROR_INVALID_HANDLE, "The outputs were closed");
            return false;
        }
        if (underWay(phase_)) {
            out.own(AOQUAD_ERROR_BUSY, "%s: a playback runs on these outputs", doing);
            return false;
        }
        // From here on an abort or a close stops this start.
        moveTo(Phase::Configuring);
        ++generation_;
        stop_.store(false, std::memory_order_relaxed);
        users_ = 0;
        retired_ = false;
        generated_ = 0;
        actualRate_ = 0;
        startTime_ = StartTimeEstimate{};
        started_ = Outcome{};
        final_ = Outcome{};
        own_ = own;
        settings_ = settings;
        binding_ = &binding;
        writing_ = feedEnded_ = endStopped_ = feedFailed_ = streamFailed_ = streamBegun_ = false;
        feedFailure_ = Outcome{};
    }
    // The last playback's worker has ended or is about to: its thread is
    // joined, and its playback freed, before the new one is put in place.
    worker_.join();
    playback->stop = &stop_;
    playback->readers = &readers_;
    playback->betweenSlices = {&Player::countBetweenSlices, this};
    playback->zeroAfter = settings.zeroAfter;
    playback->triggered = settings.trigger.enabled();
    ScopedLock hold(lock_);
    playback_ = std::move(playback);
    return true;
}

void Player::start(const driver::Binding &binding, const TaskPlan &plan, const char *operation,
                   const Signal &signal, const PlaybackSettings &settings, Outcome &out,
                   OwnFinal *own)
{
    HeapPtr<Playback> made = makeHeap<Playback>();
    if (!made) {
        out.own(AOQUAD_ERROR_OUT_OF_MEMORY, "Allocating the playback's plan");
        return;
    }
    Playback &p = *made;
    p.operation = operation;
    p.k = signal.nChannels;
    for (std::int32_t c = 0; c < p.k; ++c) p.channel[c] = signal.channel[c];
    p.nObs = signal.nObs;
    p.rate = signal.rate;
    p.mode = !signal.loop                             ? Mode::Once
             : signal.nObs <= kRegeneratedScansAtMost ? Mode::RegeneratedLoop
                                                      : Mode::StreamedLoop;
    p.total = !signal.loop        ? signal.nObs
              : signal.repeats > 0 ? signal.repeats * signal.nObs
                                   : kUntilStopped;
    p.block = chooseBlock(signal);
    p.bufferScans = p.mode == Mode::RegeneratedLoop ? signal.nObs : chooseBuffer(signal, p.block);
    if (!claim(binding, made, settings, "Starting a playback", own, out))
        return;
    if (hooks_.freeModule(binding, out) && launch(binding, plan, out))
        return;
    if (!out.failed())
        out.own(AOQUAD_ERROR_ABORTED, "The playback was aborted before it started");
    {
        ScopedLock hold(lock_);
        beginEnding();
    }
    end(binding, out, true, &out);
}

bool Player::launch(const driver::Binding &binding, const TaskPlan &base, Outcome &out)
{
    Playback &p = *playback_;
    if (!requireHostFunctions(binding, out))
        return false;
    if (!p.allocateScratch()) {
        out.own(AOQUAD_ERROR_OUT_OF_MEMORY,
                "Allocating the interleaved block of %" PRId64 " scans (%" PRId64 " bytes)",
                p.block, p.block * p.k * static_cast<std::int64_t>(sizeof(float64)));
        return false;
    }
    std::int64_t outOfRange = -1;
    if (!p.firstScanOutOfRange(base.channels.minVolts, base.channels.maxVolts, outOfRange))
        return false;

    TaskPlan plan = base;
    plan.rate = p.rate;
    plan.total = p.total;
    plan.regenerate = p.mode == Mode::RegeneratedLoop;
    plan.bufferScans = p.bufferScans;
    plan.clockScans = p.bufferScans;
    plan.trigger = settings_.trigger;
    float64 rate = 0;
    if (!configureTask(binding, plan, p.task, out) ||
        !readActualRate(binding, p.task, p.rate, rate, out))
        return false;
    {
        ScopedLock hold(lock_);
        actualRate_ = rate;
    }
    // A value outside the declared range, anywhere in the signal, goes to
    // the driver first, on its own, so that it is refused before anything
    // is played.
    if (outOfRange >= 0 && p.write(binding, outOfRange, 1, out)) {
        out.own(AOQUAD_ERROR_INVALID_ARGUMENT,
                "Scan %" PRId64 " holds a value outside the declared range %s to %s V",
                outOfRange, exactNumber(base.channels.minVolts).text,
                exactNumber(base.channels.maxVolts).text);
        return false;
    }
    bool filled = !out.failed();
    while (filled && p.next < p.bufferScans)
        filled = p.writeNextBlock(binding, p.bufferScans, out);
    return filled && !p.stopped() && startGeneration(binding, out);
}

bool Player::startGeneration(const driver::Binding &binding, Outcome &out)
{
    Playback &p = *playback_;
    {
        // The first scan cannot play before this.
        const double asked = monotonicSeconds();
        ScopedLock hold(lock_);
        startTime_.asked(asked);
    }
    if (out.driver(binding, binding.api.DAQmxStartTask(p.task),
                   "Starting the generation (DAQmxStartTask)"))
        return false;
    p.taskStarted = true;
    ScopedLock hold(lock_);
    if (stop_.load(std::memory_order_relaxed))
        return false;
    // The start's warnings, should they be the final status, name it.
    started_ = out;
    started_.name(p.operation);
    if (!worker_.start(&Player::runWorker, this)) {
        out.own(AOQUAD_ERROR_OUT_OF_MEMORY, "Starting the library's playback thread");
        return false;
    }
    moveTo(p.triggered ? Phase::Armed : Phase::Running);
    return true;
}

void Player::runWorker(void *player) { static_cast<Player *>(player)->work(); }

void Player::countBetweenSlices(void *player)
{
    // On the writers once the generation runs: the worker, and the second
    // thread of paired writes (paired_writes.h), each between two slices of
    // its own wait; a failed read is the next regular count's to report.
    Player &self = *static_cast<Player *>(player);
    Outcome ignored;
    self.refreshCount(*self.binding_, ignored);
}

void Player::work()
{
    const driver::Binding *from = nullptr;
    Playback *p = nullptr;
    Outcome outcome;
    {
        ScopedLock hold(lock_);
        from = binding_;
        // The start moves the phase on right after it started this thread.
        while (phase_ == Phase::Configuring || phase_ == Phase::Filling)
            changed_.wait(hold);
        p = playback_.get();
        outcome = started_;
    }
    const driver::Binding &binding = *from;
    double slice = kFirstSliceSeconds;
    const std::int64_t scansPerCount =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(p->rate * kCountSeconds));
    // A stream's scans are the writers' to count (p->next is theirs).
    std::int64_t countedAt = p->mode == Mode::Stream ? 0 : p->next;
    bool going = refreshCount(binding, outcome);
    if (going && p->mode == Mode::Schedule) {
        feedSchedule(binding, *p, outcome);
        going = false;
    }
    PairedWrites pair(binding, *p);
    const bool paired = going && PairedWrites::worthIt(*p) && pair.begin();
    while (going && !p->stopped()) {
        if (p->moreToWrite()) {
            const std::int64_t upTo = p->total == kUntilStopped ? p->next + p->block : p->total;
            if (paired ? !pair.writeNext(outcome) : !p->writeNextBlock(binding, upTo, outcome))
                break;
            // Writes keep pace with the generation once its buffer is full:
            // the count is refreshed each time the worker has written
            // kCountSeconds of scans more (no clock read per tiny block).
            if (p->next - countedAt >= scansPerCount) {
                going = refreshCount(binding, outcome);
                countedAt = p->next;
            }
            continue;
        }
        // Has the generation ended? Asked, not waited for: the worker then
        // waits on its own state, which an abort or the stream's end wakes
        // at once, whatever the driver does with a blocked wait.
        bool32 done = 0;
        if (outcome.driver(binding, binding.host.DAQmxIsTaskDone(p->task, &done),
                           "Asking whether the generation has ended (DAQmxIsTaskDone)"))
            break;
        if (done) {
            // Its status: 0, a warning, or what stopped it (a driver may
            // take a moment to have it once the task says it is done).
            outcome.driver(binding, binding.api.DAQmxWaitUntilTaskDone(p->task, kSliceSeconds),
                           "Waiting for the generation to end (DAQmxWaitUntilTaskDone)");
            break;
        }
        going = refreshCount(binding, outcome);
        if (!going)
            break;
        // A finite generation that should end within a slice is waited for
        // in the driver, which returns at its end; any other is looked at
        // again a slice later (the first ones sooner), the worker waiting
        // on its own state meanwhile.
        if (p->total != kUntilStopped) {
            double left = 0;
            bool armed = false;
            {
                ScopedLock hold(lock_);
                const double rate = actualRate_ > 0 ? actualRate_ : p->rate;
                left = static_cast<double>(p->total - generated_) / rate;
                armed = phase_ == Phase::Armed;  // its clock has not begun
            }
            if (!armed && left < kSliceSeconds) {
                const int32 status = binding.api.DAQmxWaitUntilTaskDone(
                    p->task, std::min(kSliceSeconds, std::max(0.0, left) + kEndMarginSeconds));
                if (status == DAQMX_STATUS_WAIT_TIMED_OUT)
                    continue;  // slower than its clock said: look again
                outcome.driver(binding, status,
                               "Waiting for the generation to end (DAQmxWaitUntilTaskDone)");
                break;
            }
        }
        const double pause = slice;
        slice = std::min(2 * slice, kSliceSeconds);
        ScopedLock hold(lock_);
        if (!stop_.load(std::memory_order_relaxed) && !endStopped_)
            changed_.waitFor(hold, pause);
        if (endStopped_)
            break;  // the host's end stopped a stream that was all out
    }
    // Nothing reads the caller's arrays once the playback has ended.
    pair.finish(&outcome);
    {
        ScopedLock hold(lock_);
        if (!beginEnding())
            return;  // an abort of a playback that never started ends it (not here)
    }
    end(binding, outcome, false);
}

bool Player::refreshCount(const driver::Binding &binding, Outcome &out)
{
    std::int64_t total = 0;
    const TaskHandle task = playback_->task;
    if (out.driver(binding, readGenerated(binding, task, total), "%s", kReadingGenerated))
        return false;
    const double readAt = monotonicSeconds();
    ScopedLock hold(lock_);
    generated_ = std::max(generated_, total);
    startTime_.reading(readAt, total, actualRate_ > 0 ? actualRate_ : playback_->rate);
    if (phase_ == Phase::Armed && generated_ > 0)
        moveTo(Phase::Running);
    return true;
}

TaskHandle Player::useTask()
{
    // Under lock_.
    if (retired_ || playback_ == nullptr || playback_->task == nullptr)
        return nullptr;
    ++users_;
    return playback_->task;
}

void Player::leaveTask()
{
    ScopedLock hold(lock_);
    --users_;
    changed_.notifyAll();
}

bool Player::beginEnding()
{
    if (!underWay(phase_) || phase_ == Phase::Ending)
        return false;
    moveTo(Phase::Ending);
    retired_ = true;
    return true;
}

void Player::end(const driver::Binding &binding, const Outcome &result, bool unstarted,
                 Outcome *cleanupOut)
{
    Playback &p = *playback_;
    Outcome cleanup;
    if (p.task != nullptr) {
        // Stopped first, so that its count is final (an abort from another
        // thread may have come after the worker's last look) and a write
        // that waits for room returns; cleared once no other thread is in
        // a call on it.
        if (p.taskStarted)
            stopTask(binding, p.task, cleanup);
        {
            // A stream's writer counts the scans it wrote after its call:
            // the count is final once it has left (the writer ends an
            // unstarted stream itself, and never waits here).
            ScopedLock hold(lock_);
            while (users_ > 0 || (p.mode == Mode::Stream && !unstarted && writing_))
                changed_.wait(hold);
        }
        if (p.taskStarted) {
            std::int64_t total = 0;
            if (!cleanup.driver(binding, readGenerated(binding, p.task, total), "%s",
                                kReadingGenerated)) {
                ScopedLock hold(lock_);
                generated_ = std::max(generated_, total);
            }
        }
        clearTask(binding, p.task, cleanup);
        p.task = nullptr;
    }
    if (p.schedule) {
        // No segment is read any more.
        ScopedLock hold(lock_);
        p.schedule->releaseAll();
    }
    // The outputs go to 0 V once the generation has ended, whatever ended it.
    Outcome zero;
    if (p.zeroAfter && p.taskStarted)
        hooks_.setZero(binding, zero);
    if (cleanupOut != nullptr)
        cleanupOut->merge(cleanup);

    ScopedLock hold(lock_);
    Outcome final = unstarted ? result : finalOf(result, cleanup);
    if (zero.failed() && (final.status >= 0 || final.status == AOQUAD_ERROR_ABORTED)) {
        final = zero;
        final.name(playbackName(p.operation).text);
    }
    final_ = final;
    // A stream or a schedule that failed once it took scans or segments: its
    // later writes or adds report it. One that failed to begin was never a
    // stream or schedule for them.
    streamFailed_ = (p.mode == Mode::Stream || p.mode == Mode::Schedule) && streamBegun_ &&
                    final.failed() && final.status != AOQUAD_ERROR_ABORTED;
    if (own_ != nullptr) {
        own_->outcome = final;
        own_->filled = true;
        own_ = nullptr;
    }
    moveTo(Phase::Ended);
}

Outcome Player::finalOf(const Outcome &result, const Outcome &cleanup) const
{
    const Playback &p = *playback_;
    if (p.mode == Mode::Stream)
        return streamFinal(result, cleanup);
    if (p.mode == Mode::Schedule)
        return scheduleFinal(result, cleanup);
    const bool complete = !result.failed() && !cleanup.failed() && p.total != kUntilStopped &&
                          generated_ >= p.total;
    Outcome final;
    if (stop_.load(std::memory_order_relaxed) && !complete) {
        if (p.total == kUntilStopped)
            final.own(AOQUAD_ERROR_ABORTED, "The loop was aborted after %" PRId64 " scans",
                      generated_);
        else
            final.own(AOQUAD_ERROR_ABORTED,
                      "The playback was aborted after %" PRId64 " of %" PRId64 " scans",
                      generated_, p.total);
    } else {
        final = result;
        final.merge(cleanup);
        final.name(playbackName(p.operation).text);
    }
    return final;
}

Outcome Player::streamFinal(const Outcome &result, const Outcome &cleanup) const
{
    const Playback &p = *playback_;
    const std::int64_t written = p.next;
    const bool allOut = generated_ >= written;
    Outcome final;
    if (feedFailed_) {
        final = stoppedStream(feedFailure_, feedFailureName_, generated_, written);
    } else if (stop_.load(std::memory_order_relaxed) && !(feedEnded_ && allOut)) {
        final.own(AOQUAD_ERROR_ABORTED,
                  "The stream was aborted after %" PRId64 " scans generated, of %" PRId64
                  " written",
                  generated_, written);
    } else if (feedEnded_ && allOut &&
               (!result.failed() || result.status == DAQMX_STATUS_RAN_DRY)) {
        // Ended by the host: running dry after the last scan is its end.
        if (!result.failed())
            final = result;
        final.merge(cleanup);
        final.name(playbackName(p.operation).text);
    } else if (result.failed() || cleanup.failed()) {
        final = stoppedStream(result.failed() ? result : cleanup,
                              playbackName(p.operation).text, generated_, written);
    } else {
        final.own(AOQUAD_ERROR_ABORTED,
                  "The stream's generation was stopped after %" PRId64 " scans, of %" PRId64
                  " written",
                  generated_, written);
    }
    return final;
}

void Player::abort(const driver::Binding &binding, Outcome &out)
{
    TaskHandle halt = nullptr;
    bool endHere = false;
    bool schedule = false;
    std::uint64_t aborted = 0;
    std::int64_t written = 0;
    {
        ScopedLock hold(lock_);
        if (!underWay(phase_))
            return;
        stop_.store(true, std::memory_order_release);
        changed_.notifyAll();
        aborted = generation_;
        if (generating(phase_)) {
            halt = useTask();
        } else if (phase_ == Phase::Filling && !writing_) {
            // A stream or schedule whose generation has not started has no
            // worker, and no write or start is under way: the abort ends it
            // itself.
            endHere = beginEnding();
            schedule = playback_->mode == Mode::Schedule;
            written = schedule ? playback_->schedule->added() : playback_->next;
        }
    }
    if (halt != nullptr) {
        // Wakes a write that waits for space, and the wait for the end.
        haltTask(binding, halt, out);
        leaveTask();
    }
    if (endHere) {
        Outcome final;
        if (schedule)
            final.own(AOQUAD_ERROR_ABORTED,
                      "The schedule was aborted before its generation started, %" PRId64
                      " segments added",
                      written);
        else
            final.own(AOQUAD_ERROR_ABORTED,
                      "The stream was aborted before its generation started, %" PRId64
                      " scans written",
                      written);
        end(binding, final, true, &out);
        return;
    }
    // Until this playback has ended, not one started after it. Where its
    // ender is held up in a driver call, no longer than the patience once
    // the caller's arrays are free (with after_playback zero, until the
    // outputs are at 0 V).
    ScopedLock hold(lock_);
    const double deadline = monotonicSeconds() + kAbortPatienceSeconds;
    while (underWay(phase_) && generation_ == aborted) {
        const double left = deadline - monotonicSeconds();
        const bool free = readers_.load(std::memory_order_seq_cst) == 0;
        if (left <= 0 && free && !settings_.zeroAfter)
            return;
        changed_.waitFor(hold, left > 0 ? std::min(left, 0.01) : 0.005);
    }
}

bool Player::close(const driver::Binding &binding, Outcome &out)
{
    {
        ScopedLock hold(lock_);
        if (closed_)
            return false;
        closed_ = true;
    }
    abort(binding, out);
    // Every task is cleared before the close returns.
    ScopedLock hold(lock_);
    while (underWay(phase_))
        changed_.wait(hold);
    return true;
}

void Player::wait(double timeoutSeconds, Outcome &out)
{
    ScopedLock hold(lock_);
    if (timeoutSeconds < 0 || timeoutSeconds > kForeverSeconds) {
        while (underWay(phase_))
            changed_.wait(hold);
    } else {
        // Against a deadline: a spurious or early wake-up waits on for the
        // rest of the time only.
        const double deadline = monotonicSeconds() + timeoutSeconds;
        while (underWay(phase_)) {
            const double left = deadline - monotonicSeconds();
            if (left <= 0) {
                out.own(AOQUAD_ERROR_TIMED_OUT,
                        "Waiting %s s for the playback to end: it goes on",
                        exactNumber(timeoutSeconds).text);
                return;
            }
            changed_.waitFor(hold, left);
        }
    }
    out.merge(final_);
}

void Player::waitOwn(OwnFinal &own, Outcome &out)
{
    ScopedLock hold(lock_);
    while (!own.filled)
        changed_.wait(hold);
    out.merge(own.outcome);
}

std::int64_t Player::generated() const
{
    ScopedLock hold(lock_);
    return generated_;
}

float64 Player::actualRate() const
{
    ScopedLock hold(lock_);
    return actualRate_;
}

}  // namespace aoquad::player
