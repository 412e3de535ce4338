// A stream: the host's writes, interleaved into the playback's block and
// handed to the driver by the writing thread; the worker only waits for
// the generation's end.
#include "player.h"

#include "common/monotonic_clock.h"
#include "common/number_text.h"
#include "signal/interleave_kernel.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <utility>

namespace aoquad::player {
namespace {

// The library's block for a stream: a write longer than this goes to the
// driver in pieces of it.
constexpr std::int64_t kStreamBlockScans = std::int64_t(1) << 16;
constexpr char kWriteName[] = "aoquad_outputs_stream_write";
constexpr char kEndName[] = "aoquad_outputs_stream_end";

enum class Fed { All, TimedOut, Failed, Aborted, Ended };

// The final status of a stream that an abort ended before its generation
// started.
Outcome abortedUnstarted(std::int64_t written)
{
    Outcome final;
    final.own(AOQUAD_ERROR_ABORTED,
              "The stream was aborted before its generation started, %" PRId64 " scans written",
              written);
    return final;
}

}  // namespace

// "The stream stopped after ...: <what failed>", named by the operation
// whose driver call failed.
Outcome stoppedStream(const Outcome &cause, const char *operation, std::int64_t generated,
                      std::int64_t written)
{
    char what[kTextSize];
    copyText(what, static_cast<int32>(sizeof what), cause.text);
    what[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(what[0])));
    Outcome stopped;
    stopped.own(cause.status,
                "The stream stopped after %" PRId64 " scans generated, of %" PRId64
                " written: %s",
                generated, written, what);
    stopped.name(operation);
    return stopped;
}

void Player::beginStream(const driver::Binding &binding, const TaskPlan &base,
                         const char *operation, float64 rate, std::int32_t bufferScans,
                         const PlaybackSettings &settings, Outcome &out)
{
    HeapPtr<Playback> made = makeHeap<Playback>();
    if (!made) {
        out.own(AOQUAD_ERROR_OUT_OF_MEMORY, "Allocating the stream's plan");
        return;
    }
    made->mode = Mode::Stream;
    made->operation = operation;
    made->rate = rate;
    made->k = base.channels.count;
    made->total = kUntilStopped;
    made->block = kStreamBlockScans;
    made->bufferScans = bufferScans;
    if (!claim(binding, made, settings, "Starting a playback", nullptr, out))
        return;
    Playback &p = *playback_;
    bool ready = hooks_.freeModule(binding, out) && requireHostFunctions(binding, out);
    if (ready && !p.allocateScratch()) {
        out.own(AOQUAD_ERROR_OUT_OF_MEMORY, "Allocating the stream's block of %" PRId64 " scans",
                p.block);
        ready = false;
    }
    TaskPlan plan = base;
    plan.rate = rate;
    plan.total = kUntilStopped;
    plan.regenerate = false;
    plan.bufferScans = bufferScans;
    plan.clockScans = bufferScans > 0 ? bufferScans : bufferFloorScans(rate);
    plan.trigger = settings.trigger;
    float64 actual = 0;
    ready = ready && configureTask(binding, plan, p.task, out) &&
            readActualRate(binding, p.task, rate, actual, out);
    enterFilling(binding, ready, actual, "The stream was aborted before it began", out);
}

void Player::enterFilling(const driver::Binding &binding, bool ready, float64 actualRate,
                          const char *abortedText, Outcome &out)
{
    if (ready) {
        ScopedLock hold(lock_);
        actualRate_ = actualRate;
        if (!stop_.load(std::memory_order_relaxed)) {
            streamBegun_ = true;
            moveTo(Phase::Filling);
            return;
        }
    }
    if (!out.failed())
        out.own(AOQUAD_ERROR_ABORTED, "%s", abortedText);
    {
        ScopedLock hold(lock_);
        beginEnding();
    }
    end(binding, out, true, &out);
}

Playback *Player::enterFeed(ScopedLock &hold, const StreamScans &scans, double deadline,
                            Outcome &out)
{
    for (;;) {
        const bool stream = playback_ != nullptr && playback_->mode == Mode::Stream;
        if (!underWay(phase_) || !stream || !streamBegun_) {
            if (underWay(phase_) && !stream)
                out.own(AOQUAD_ERROR_BUSY, "A playback runs on these outputs: it takes no stream");
            else if (underWay(phase_))
                out.own(AOQUAD_ERROR_BUSY, "A stream is beginning on these outputs");
            else if (streamFailed_ && stream)
                out = final_;
            else
                out.own(AOQUAD_ERROR_NO_STREAM,
                        "No stream takes scans on these outputs: none was begun, or it has ended "
                        "or was aborted");
            return nullptr;
        }
        if (stop_.load(std::memory_order_relaxed) || feedEnded_) {
            out.own(AOQUAD_ERROR_NO_STREAM, feedEnded_ ? "The stream was ended: it takes no more scans"
                                                       : "The stream was aborted");
            return nullptr;
        }
        if (feedFailed_ || phase_ == Phase::Ending) {
            // The stream is ending, on a failure: the write reports it.
            changed_.wait(hold);
            continue;
        }
        if (!writing_)
            break;
        // Another thread's write is under way: this one waits its turn
        // within its own time.
        const double left = deadline - monotonicSeconds();
        if (left <= 0) {
            out.own(AOQUAD_ERROR_TIMED_OUT,
                    "Waiting %s s for another thread's write to the stream: 0 of %d scans taken, "
                    "the stream goes on",
                    exactNumber(scans.timeoutSeconds).text, static_cast<int>(scans.nScans));
            return nullptr;
        }
        if (std::isinf(left))
            changed_.wait(hold);
        else
            changed_.waitFor(hold, left);
    }
    writing_ = true;
    return playback_.get();
}

void Player::leaveFeed(const driver::Binding &binding, std::uint64_t generation)
{
    bool endHere = false;
    bool abortHere = false;
    std::int64_t written = 0;
    {
        ScopedLock hold(lock_);
        const bool ours = generation_ == generation && underWay(phase_);
        const bool stopped = stop_.load(std::memory_order_relaxed);
        if (ours && stopped && phase_ == Phase::Filling) {
            // An abort came while this write was under way, before the
            // generation started: the writer ends the stream.
            abortHere = beginEnding();
            written = playback_->next;
        } else if (ours && feedEnded_ && !feedFailed_ && !stopped && phase_ != Phase::Ending) {
            // A stream_end that came while this write was under way left
            // the end to it.
            endHere = true;
        }
        if (!endHere) {
            writing_ = false;
            changed_.notifyAll();
        }
    }
    if (abortHere) {
        end(binding, abortedUnstarted(written), true);
        return;
    }
    if (endHere) {
        // Its failure, should it fail, is the stream's final status.
        Outcome ignored;
        endFeed(binding, ignored);
    }
}

bool Player::sizeBuffer(const driver::Binding &binding, Playback &stream, std::int64_t scans,
                        Outcome &out)
{
    const std::int64_t size = std::max(bufferFloorScans(stream.rate), 2 * scans);
    if (out.driver(binding,
                   binding.api.DAQmxCfgOutputBuffer(stream.task, static_cast<uInt32>(size)),
                   "Sizing the output buffer to %" PRId64 " scans (DAQmxCfgOutputBuffer)", size))
        return false;
    stream.bufferScans = size;
    return true;
}

void Player::failFeed(const driver::Binding &binding, const Outcome &out, const char *operation)
{
    TaskHandle halt = nullptr;
    bool endHere = false;
    std::int64_t written = 0;
    {
        ScopedLock hold(lock_);
        // A generation that has ended by itself meanwhile (it ran dry) has
        // the stream's final status: a write that met its end adds nothing.
        if (feedFailed_ || !underWay(phase_) || phase_ == Phase::Ending)
            return;
        feedFailed_ = true;
        feedFailure_ = out;
        feedFailureName_ = operation;
        changed_.notifyAll();
        if (generating(phase_)) {
            // The worker wakes, and ends the stream.
            halt = useTask();
        } else if (phase_ == Phase::Filling) {
            endHere = beginEnding();
            written = playback_->next;
        }
    }
    if (halt != nullptr) {
        Outcome ignored;
        haltTask(binding, halt, ignored);
        leaveTask();
    }
    if (endHere) {
        Outcome cleared;
        end(binding, stoppedStream(out, operation, generated(), written), true, &cleared);
    }
}

void Player::awaitFinal(std::uint64_t generation, Outcome &out)
{
    ScopedLock hold(lock_);
    while (underWay(phase_) && generation_ == generation)
        changed_.wait(hold);
    if (generation_ == generation)
        out = final_;
}

void Player::writeStream(const driver::Binding &binding, const ChannelSet &channels,
                         const StreamScans &scans, std::int32_t &taken, Outcome &out)
{
    taken = 0;
    // A timeout beyond any real one waits without limit: the driver refuses
    // such a time.
    const bool limited = scans.timeoutSeconds >= 0 && scans.timeoutSeconds <= kForeverSeconds;
    const double deadline = limited ? monotonicSeconds() + scans.timeoutSeconds : HUGE_VAL;
    Playback *p = nullptr;
    std::uint64_t generation = 0;
    {
        ScopedLock hold(lock_);
        p = enterFeed(hold, scans, deadline, out);
        generation = generation_;
    }
    if (p == nullptr)
        return;
    // The range check goes through the write in pieces, so that an abort
    // or a close is heard within one of them.
    const std::int64_t n = scans.nScans;
    std::int64_t bad = -1;
    bool aborted = false;
    for (std::int64_t from = 0; from < n && bad < 0; from += kPieceScans) {
        if (p->stopped()) {
            aborted = true;
            break;
        }
        bad = firstOutOfRange(scans.channel, scans.nChannels, from, std::min(kPieceScans, n - from),
                              channels.minVolts, channels.maxVolts);
    }
    if (bad >= 0) {
        out.own(AOQUAD_ERROR_INVALID_ARGUMENT,
                "Scan %" PRId64 " of the write holds a value outside the declared range %s to %s V: "
                "none of its scans was taken",
                bad, exactNumber(channels.minVolts).text, exactNumber(channels.maxVolts).text);
        leaveFeed(binding, generation);
        return;
    }

    std::int64_t done = 0;
    Fed fed = aborted ? Fed::Aborted : Fed::All;
    while (fed == Fed::All && done < n) {
        if (p->stopped()) {
            fed = Fed::Aborted;
            break;
        }
        if (!p->taskStarted && p->bufferScans == 0 && !sizeBuffer(binding, *p, n, out)) {
            fed = Fed::Failed;
            break;
        }
        std::int64_t piece = std::min(n - done, p->block);
        if (!p->taskStarted)
            piece = std::min(piece, p->bufferScans - p->next);
        const float64 *from[kMostChannels];
        for (std::int32_t c = 0; c < p->k; ++c) from[c] = scans.channel[c] + done;
        signal::interleaveNPiece(p->scratch.get(), from, static_cast<std::size_t>(p->k),
                                 static_cast<std::size_t>(piece), static_cast<std::size_t>(piece));
        TaskHandle task = nullptr;
        {
            ScopedLock hold(lock_);
            task = useTask();
        }
        if (task == nullptr) {
            // The generation ended meanwhile (it ran dry) or is being
            // ended: the write reports the stream's final status.
            fed = p->stopped() ? Fed::Aborted : Fed::Ended;
            break;
        }
        // Before the start the buffer takes the piece at once.
        const double pieceDeadline = p->taskStarted ? deadline : 0;
        std::int64_t written = 0;
        const int32 status =
            writeSliced(binding, task, p->k, p->scratch.get(), piece, pieceDeadline, stop_, written);
        leaveTask();
        const std::int64_t first = p->next;
        done += written;
        p->next += written;
        taken = static_cast<std::int32_t>(done);
        if (p->stopped()) {
            fed = Fed::Aborted;
            break;
        }
        if (status == DAQMX_STATUS_NO_SPACE_YET) {
            fed = Fed::TimedOut;
            break;
        }
        if (out.driver(binding, status,
                       "Writing scans %" PRId64 " to %" PRId64
                       " of the stream (DAQmxWriteAnalogF64)",
                       first, first + piece - 1)) {
            fed = Fed::Failed;
            break;
        }
        if (!p->taskStarted && p->next >= p->bufferScans && !startGeneration(binding, out)) {
            fed = p->stopped() ? Fed::Aborted : Fed::Failed;
            break;
        }
    }
    if (fed == Fed::Failed)
        failFeed(binding, out, kWriteName);
    leaveFeed(binding, generation);

    switch (fed) {
    case Fed::All:
        break;
    case Fed::TimedOut:
        out = Outcome{};
        out.own(AOQUAD_ERROR_TIMED_OUT,
                "Waiting %s s for room in the driver's buffer: %d of %d scans taken, the stream "
                "goes on",
                exactNumber(scans.timeoutSeconds).text, static_cast<int>(taken),
                static_cast<int>(n));
        break;
    case Fed::Aborted:
        out = Outcome{};
        out.own(AOQUAD_ERROR_ABORTED, "The stream was aborted: %d of %d scans taken",
                static_cast<int>(taken), static_cast<int>(n));
        break;
    case Fed::Failed:
    case Fed::Ended:
        // The stream's final status says how far it came.
        out = Outcome{};
        awaitFinal(generation, out);
        break;
    }
}

void Player::endStream(const driver::Binding &binding, Outcome &out)
{
    std::uint64_t generation = 0;
    {
        ScopedLock hold(lock_);
        const bool stream = playback_ != nullptr && playback_->mode == Mode::Stream;
        if (!underWay(phase_) || !stream || !streamBegun_) {
            if (underWay(phase_))
                out.own(AOQUAD_ERROR_BUSY, "A playback runs on these outputs: it is no stream");
            else
                out.own(AOQUAD_ERROR_NO_STREAM,
                        "No stream plays on these outputs: none was begun, or it has ended, "
                        "failed or was aborted");
            return;
        }
        if (feedEnded_)
            return;  // its last scans still play
        if (stop_.load(std::memory_order_relaxed) || feedFailed_ || phase_ == Phase::Ending) {
            out.own(AOQUAD_ERROR_NO_STREAM, "The stream has failed or was aborted");
            return;
        }
        if (!playback_->taskStarted && playback_->next == 1 && !writing_) {
            // The driver needs two scans for a buffered generation: the
            // stream goes on, for more scans or an abort.
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT,
                    "The stream holds 1 scan: a stream needs at least 2 scans to be played; write "
                    "more, or abort it");
            return;
        }
        feedEnded_ = true;
        if (writing_)
            return;  // the write under way ends the stream when it is out
        writing_ = true;
        generation = generation_;
    }
    if (endFeed(binding, out))
        awaitFinal(generation, out);
}

bool Player::endFeed(const driver::Binding &binding, Outcome &out)
{
    Playback &p = *playback_;
    bool emptyEnd = false;
    {
        ScopedLock hold(lock_);
        if (!p.taskStarted && p.next == 0)
            emptyEnd = beginEnding();  // nothing to play
    }
    if (emptyEnd) {
        end(binding, Outcome{}, true, &out);
        ScopedLock hold(lock_);
        writing_ = false;
        changed_.notifyAll();
        return false;
    }
    bool ok = p.taskStarted || startGeneration(binding, out);
    if (ok) {
        // Where the clock keeps pace with the writer, every scan written is
        // out already: the task is stopped now. Otherwise the generation
        // runs dry after the last scan, which ends it (the worker takes the
        // driver's underflow as that end).
        TaskHandle task = nullptr;
        {
            ScopedLock hold(lock_);
            task = useTask();
        }
        if (task != nullptr) {
            std::int64_t generated = 0;
            ok = !out.driver(binding, readGenerated(binding, task, generated), "%s",
                             kReadingGenerated);
            if (ok && generated >= p.next) {
                ok = !out.driver(binding, binding.api.DAQmxStopTask(task),
                                 "Stopping the generation after its last scan (DAQmxStopTask)");
                ScopedLock hold(lock_);
                endStopped_ = true;
            }
            leaveTask();
        }
    }
    const bool failed = !ok && !p.stopped();
    if (failed)
        failFeed(binding, out, kEndName);
    bool abortHere = false;
    std::int64_t written = 0;
    {
        ScopedLock hold(lock_);
        // An abort that came while the end started the generation left the
        // end to it: the generation never went to the worker.
        if (!failed && p.stopped() && phase_ == Phase::Filling) {
            abortHere = beginEnding();
            written = p.next;
        }
        writing_ = false;
        changed_.notifyAll();
    }
    if (abortHere) {
        out.own(AOQUAD_ERROR_ABORTED, "The stream was aborted while its end started it");
        end(binding, abortedUnstarted(written), true);
    }
    return failed;
}

}  // namespace aoquad::player
