// A stream: the host's writes, interleaved into the player's block and
// handed to the driver by the writing thread; the worker only waits for
// the generation's end.
#include "stream_player.h"

#include "number_text.h"
#include "stream_plan.h"

#include "common/monotonic_clock.h"
#include "signal/interleave_kernel.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <utility>

namespace aoquad::host {
namespace {

// The library's block for a stream: a write longer than this goes to the
// driver in pieces of it.
constexpr std::int64_t kStreamBlockScans = std::int64_t(1) << 16;
// The one failing write status that leaves the stream running: writeStream tests for it before
// out.driver and reports a timeout with the scans taken so far.
constexpr int32 kNoSpaceYet = -200292;
constexpr char kWriteName[] = "aoquad_outputs_stream_write";
constexpr char kEndName[] = "aoquad_outputs_stream_end";

// How writeStream's loop ended. The caller's outcome for it is settled only after leaveFeed has
// let go of the feed.
enum class Fed { All, TimedOut, Failed, Aborted };

}  // namespace

// Keeps the status of `cause` and puts the stream's position before its text. With 5000 generated
// of 8000 written, "Starting the generation" becomes "The stream stopped after 5000 scans
// generated, of 8000 written: starting the generation".
Outcome stoppedStream(const Outcome &cause, const char *operation, std::int64_t generated,
                      std::int64_t written)
{
    char what[kTextSize];
    copyText(what, static_cast<int32>(sizeof what), cause.text);
    // The cause now follows a colon, hence the small letter. The cast matters: tolower is
    // undefined for a negative char.
    what[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(what[0])));
    Outcome stopped;
    stopped.own(cause.status,
                "The stream stopped after %" PRId64 " scans generated, of %" PRId64
                " written: %s",
                generated, written, what);
    stopped.name(operation);
    return stopped;
}


// Claims the player, builds the plan and configures its task, but starts nothing: the start comes
// from writeStream once the buffer is full, or from endFeed. Once the claim has succeeded, each
// failing path must pass through ended or endUnstarted, which give the player a final status.
void StreamPlayer::beginStream(const driver::Binding &binding, const OutputChannels &outputs,
                               const char *taskName, const char *operation, float64 rate,
                               std::int32_t bufferScans, Outcome &out)
{
    worker_.join();
    if (!claim(out))
        return;
    HeapPtr<Plan> plan = makeHeap<Plan>();
    if (!plan) {
        out.own(AOQUAD_ERROR_OUT_OF_MEMORY, "Allocating the stream's plan");
        ScopedLock hold(lock_);
        ended(out);
        return;
    }
    plan->kind = Plan::Kind::Stream;
    plan->signal.rate = rate;
    plan->operation = operation;
    // The writing thread polls this flag through plan->stopped() without holding lock_, so an
    // abort shows between two pieces.
    plan->stop = &abortRequested_;
    plan->total = kUntilStopped;
    plan->block = kStreamBlockScans;
    plan->bufferScans = bufferScans;
    TaskHandle &task = plan->task;
    const driver::Api &api = binding.api;
    // With bufferScans 0 the clock is configured with the floor for the rate, and sizeBuffer sets
    // the real size at the first write.
    const std::int64_t clockScans = bufferScans > 0 ? bufferScans : bufferFloorScans(rate);
    bool ready = requireHostFunctions(binding, out);
    if (ready && !plan->allocateScratch()) {
        out.own(AOQUAD_ERROR_OUT_OF_MEMORY, "Allocating the stream's block of %" PRId64 " scans",
                plan->block);
        ready = false;
    }
    // out.driver is true on a failure, so the chain stops at the first step that fails and `out`
    // keeps that step's text. Regeneration must be off: otherwise the driver would repeat old
    // samples when the writer falls behind, instead of ending with an underflow.
    ready = ready && createOutputTask(binding, taskName, outputs, task, out) &&
            !out.driver(binding,
                        binding.host.DAQmxSetWriteRegenMode(task, DAQmx_Val_DoNotAllowRegen),
                        "Turning regeneration off (DAQmxSetWriteRegenMode)") &&
            !out.driver(binding,
                        api.DAQmxCfgSampClkTiming(task, "", rate, DAQmx_Val_Rising,
                                                  DAQmx_Val_ContSamps,
                                                  static_cast<uInt64>(clockScans)),
                        "Setting the sample clock to %s scans/s, continuous "
                        "(DAQmxCfgSampClkTiming)",
                        exactNumber(rate).text) &&
            (bufferScans == 0 ||
             !out.driver(binding, api.DAQmxCfgOutputBuffer(task, static_cast<uInt32>(bufferScans)),
                         "Sizing the output buffer to %d scans (DAQmxCfgOutputBuffer)",
                         static_cast<int>(bufferScans)));
    ScopedLock hold(lock_);
    // The plan is stored even when a step failed, since endUnstarted works on unstarted_ and the
    // task may exist already.
    unstarted_ = std::move(plan);
    if (!ready || abortRequested_.load(std::memory_order_relaxed)) {
        if (!out.failed())
            out.own(AOQUAD_ERROR_ABORTED, "The stream was aborted before it began");
        // A copy, because endUnstarted takes the final status and writes to `out` in the same
        // call.
        const Outcome final = out;
        endUnstarted(binding, unstarted_.get(), final, out);
        return;
    }
    // Writers get in only from here on; before this, enterFeed finds no stream_ and refuses them.
    stream_ = unstarted_.get();
    state_ = State::Running;
}

// Admits one writer at a time. Returns the plan with writing_ set, which the caller must give back
// through leaveFeed, or null with the reason in `out`. Called with lock_ held; the waits use that
// same hold, so every condition is looked at afresh after each wake.
StreamPlayer::Plan *StreamPlayer::enterFeed(ScopedLock &hold, const StreamScans &scans,
                                            double deadline, Outcome &out)
{
    for (;;) {
        if (stream_ == nullptr) {
            // The order decides the answer: a playback that is no stream gives busy, a stream that
            // failed gives its stored final status to later writes too, and what remains means
            // there is no stream.
            if (state_ != State::Idle)
                out.own(AOQUAD_ERROR_BUSY, "A playback runs on these outputs: it takes no stream");
            else if (streamFailed_)
                out = final_;
            else
                out.own(AOQUAD_ERROR_NO_STREAM,
                        "No stream takes scans on these outputs: none was begun, or it has ended "
                        "or was aborted");
            return nullptr;
        }
        if (abortRequested_.load(std::memory_order_relaxed) || feedEnded_) {
            out.own(AOQUAD_ERROR_NO_STREAM, feedEnded_ ? "The stream was ended: it takes no more scans"
                                                       : "The stream was aborted");
            return nullptr;
        }
        // This wait ignores the write's deadline. Once the stream has ended, the loop comes round
        // to the stream_ == nullptr branch and returns final_.
        if (feedFailed_ || finishing_) {
            // The stream is ending on a failure: the write reports it.
            ended_.wait(hold);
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
        // An unlimited write has an infinite deadline, so `left` is infinite too and cannot be
        // given to a timed wait.
        if (std::isinf(left))
            ended_.wait(hold);
        else
            ended_.waitFor(hold, left);
    }
    // From here the plan is used without lock_. The mark keeps other writers out, and the worker
    // from ending the stream under this one.
    writing_ = true;
    return stream_;
}

// Gives back what enterFeed granted. `playback` is the number read at entry: a later stream's plan
// could lie at the same address, so comparing pointers alone would not tell the two apart.
void StreamPlayer::leaveFeed(const driver::Binding &binding, Plan &plan, std::uint64_t playback)
{
    {
        ScopedLock hold(lock_);
        // A stream_end that came while this write was under way left the
        // end to it.
        const bool endLeftHere = stream_ == &plan && playbacks_ == playback && feedEnded_ &&
                                 !feedFailed_ && !finishing_ &&
                                 !abortRequested_.load(std::memory_order_relaxed);
        // When the end is left to this thread, writing_ stays set until endFeed clears it, so
        // there is no gap in which the stream has no holder.
        if (!endLeftHere) {
            writing_ = false;
            ended_.notifyAll();
            return;
        }
    }
    // Its failure, should it fail, is the stream's final status.
    Outcome ignored;
    endFeed(binding, plan, ignored);
}

// Sizes the buffer from the first write when the host gave no size: twice that write, but at least
// the floor for the rate. A first write of 5000 scans, with a lower floor, gives 10000, so it
// fills half and the task starts when later writes have filled the rest, or at the stream's end.
bool StreamPlayer::sizeBuffer(const driver::Binding &binding, Plan &plan, std::int64_t scans,
                              Outcome &out)
{
    const std::int64_t size = std::max(bufferFloorScans(plan.signal.rate), 2 * scans);
    if (out.driver(binding, binding.api.DAQmxCfgOutputBuffer(plan.task, static_cast<uInt32>(size)),
                   "Sizing the output buffer to %" PRId64 " scans (DAQmxCfgOutputBuffer)", size))
        return false;
    plan.bufferScans = size;
    return true;
}

// Starts the task first and then hands the plan to the worker, which waits for the generation's
// end. False when either step fails; the plan is then in unstarted_, where failFeed looks for it.
bool StreamPlayer::startStream(const driver::Binding &binding, Plan &plan, Outcome &out)
{
    if (out.driver(binding, binding.api.DAQmxStartTask(plan.task),
                   "Starting the generation (DAQmxStartTask)"))
        return false;
    // Set before the plan is handed over and kept if that fails, because the driver's task is
    // running by then.
    plan.taskStarted = true;
    HeapPtr<Plan> owned;
    {
        ScopedLock hold(lock_);
        // Moved out under lock_, but handed over without it. `plan` still refers to the same
        // object, as only its ownership moves.
        owned = std::move(unstarted_);
    }
    Outcome handed;  // the worker's calls start a record of their own
    if (hand(binding, owned, handed))
        return true;
    // Ownership goes back to unstarted_, so that endUnstarted can still clear the task.
    out.merge(handed);
    ScopedLock hold(lock_);
    unstarted_ = std::move(owned);
    return false;
}

// Records why the feed failed and sets the stream's end going. Only the first failure counts; a
// later one leaves the recorded cause as it is.
void StreamPlayer::failFeed(const driver::Binding &binding, Plan &plan, const Outcome &out,
                            const char *operation)
{
    ScopedLock hold(lock_);
    if (feedFailed_)
        return;
    feedFailed_ = true;
    feedFailure_ = out;
    feedFailureName_ = operation;
    // With a worker in charge the task is only halted, and the worker does the ending. Without
    // one, nobody else would end the stream, so it is ended here with its final text.
    if (task_ != nullptr) {
        // The worker wakes, and ends the stream once this write is out.
        Outcome ignored;
        haltTask(binding, task_, ignored);
    } else if (unstarted_ != nullptr) {
        Outcome cleared;
        endUnstarted(binding, unstarted_.get(),
                     stoppedStream(out, operation, generated_, plan.next), cleared);
    }
}

// Waits until the given playback has ended and copies its final status. If another playback has
// begun meanwhile, final_ may no longer be this one's, so `out` keeps the failure the caller
// already had.
void StreamPlayer::awaitFinal(std::uint64_t playback, Outcome &out)
{
    ScopedLock hold(lock_);
    while (state_ != State::Idle && playbacks_ == playback)
        ended_.wait(hold);
    if (playbacks_ == playback)
        out = final_;
}

// Runs on the host's thread: enters the feed, checks the whole write, then passes it on in pieces.
// `taken` is valid on every outcome, so after a timeout the host can go on from that scan.
void StreamPlayer::writeStream(const driver::Binding &binding, const OutputChannels &outputs,
                               const StreamScans &scans, std::int32_t &taken, Outcome &out)
{
    taken = 0;
    // A timeout beyond any real one waits without limit: the driver refuses
    // such a time.
    const bool limited = scans.timeoutSeconds >= 0 && scans.timeoutSeconds <= kForeverSeconds;
    const double deadline = limited ? monotonicSeconds() + scans.timeoutSeconds : HUGE_VAL;
    Plan *plan = nullptr;
    std::uint64_t playback = 0;
    {
        ScopedLock hold(lock_);
        plan = enterFeed(hold, scans, deadline, out);
        // Read under the same hold as the plan, so the two belong together.
        playback = playbacks_;
    }
    if (plan == nullptr)
        return;
    // All scans are checked before the first is handed on, so a refused write leaves the stream
    // exactly where it was.
    const std::int64_t bad =
        firstOutOfRange(scans.channel, 0, scans.nScans, outputs.minVolts, outputs.maxVolts);
    if (bad >= 0) {
        out.own(AOQUAD_ERROR_INVALID_ARGUMENT,
                "Scan %" PRId64 " of the write holds a value outside the declared range %s to %s V: "
                "none of its scans was taken",
                bad, exactNumber(outputs.minVolts).text, exactNumber(outputs.maxVolts).text);
        leaveFeed(binding, *plan, playback);
        return;
    }

    const std::int64_t n = scans.nScans;
    std::int64_t done = 0;
    Fed fed = Fed::All;
    while (done < n) {
        if (plan->stopped()) {
            fed = Fed::Aborted;
            break;
        }
        if (!plan->taskStarted && plan->bufferScans == 0 && !sizeBuffer(binding, *plan, n, out)) {
            fed = Fed::Failed;
            break;
        }
        // Until the start a piece must also fit the room left in the buffer, as nothing drains it
        // yet. With a buffer of 70000 scans, a first write of 100000 goes out as 65536 and 4464,
        // the task starts, and the last 30000 follow.
        std::int64_t piece = std::min(n - done, plan->block);
        if (!plan->taskStarted)
            piece = std::min(piece, plan->bufferScans - plan->next);
        const std::size_t from = static_cast<std::size_t>(done);
        const signal::Channels4 source{{scans.channel[0] + from, scans.channel[1] + from,
                                        scans.channel[2] + from, scans.channel[3] + from}};
        signal::interleave4Piece(plan->scratch.get(), source, static_cast<std::size_t>(piece),
                                 static_cast<std::size_t>(piece));
        // Before the start the buffer takes the piece at once.
        double timeout = 0;
        // Each piece gets only what is left of the write's time, so the timeout covers the write
        // as a whole. At zero the driver still takes what fits at once.
        if (plan->taskStarted)
            timeout = !limited ? DAQmx_Val_WaitInfinitely
                               : std::max(0.0, deadline - monotonicSeconds());
        int32 written = 0;
        const int32 status = binding.api.DAQmxWriteAnalogF64(
            plan->task, static_cast<int32>(piece), 0, timeout, DAQmx_Val_GroupByScanNumber,
            plan->scratch.get(), &written, nullptr);
        // Success means the whole piece went in. On a failure the driver's count is used, but held
        // between 0 and the piece, since it moves both `done` and the stream's position.
        if (status >= 0)
            written = static_cast<int32>(piece);
        written = std::clamp<int32>(written, 0, static_cast<int32>(piece));
        // Kept for the error text, which names the scans by their place in the stream before
        // plan->next moves on.
        const std::int64_t first = plan->next;
        done += written;
        plan->next += written;
        taken = static_cast<std::int32_t>(done);
        // Looked at before the status: an abort may make the driver's call fail, and that must be
        // reported as the abort.
        if (plan->stopped()) {
            fed = Fed::Aborted;
            break;
        }
        if (status == kNoSpaceYet) {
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
        // A full buffer starts the generation, so playing begins with the largest possible lead
        // over the clock.
        if (!plan->taskStarted && plan->next >= plan->bufferScans &&
            !startStream(binding, *plan, out)) {
            fed = plan->stopped() ? Fed::Aborted : Fed::Failed;
            break;
        }
    }
    // The failure is recorded while this thread still holds the feed, so the next writer finds
    // feedFailed_ set and waits for the end.
    if (fed == Fed::Failed)
        failFeed(binding, *plan, out, kWriteName);
    // Must come before awaitFinal: the worker ends the stream only once this write is out, so
    // waiting first would never finish.
    leaveFeed(binding, *plan, playback);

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
        // The stream's final status says how far it came.
        awaitFinal(playback, out);
        break;
    }
}

// Lets the scans already written play out. It returns without waiting for them, except on a
// failure, when it waits for the final status. A second call while they play succeeds and changes
// nothing.
void StreamPlayer::endStream(const driver::Binding &binding, Outcome &out)
{
    Plan *plan = nullptr;
    std::uint64_t playback = 0;
    {
        ScopedLock hold(lock_);
        if (stream_ == nullptr) {
            if (state_ != State::Idle)
                out.own(AOQUAD_ERROR_BUSY, "A playback runs on these outputs: it is no stream");
            else
                out.own(AOQUAD_ERROR_NO_STREAM,
                        "No stream plays on these outputs: none was begun, or it has ended, "
                        "failed or was aborted");
            return;
        }
        if (feedEnded_)
            return;  // its last scans still play
        if (abortRequested_.load(std::memory_order_relaxed) || feedFailed_ || finishing_) {
            out.own(AOQUAD_ERROR_NO_STREAM, "The stream has failed or was aborted");
            return;
        }
        // Set before writing_ is tested, under one hold: either the write under way sees it in
        // leaveFeed, or this thread takes the feed and ends the stream itself.
        feedEnded_ = true;
        if (writing_)
            return;  // the write under way ends the stream when it is out
        writing_ = true;
        plan = stream_;
        playback = playbacks_;
    }
    if (endFeed(binding, *plan, out))
        awaitFinal(playback, out);
}

// Ends the feed for the thread that holds writing_, and clears it on each path. True only for a
// failure that was no abort; the caller may then wait for the stream's final status.
bool StreamPlayer::endFeed(const driver::Binding &binding, Plan &plan, Outcome &out)
{
    {
        ScopedLock hold(lock_);
        if (!plan.taskStarted && plan.next == 0) {
            // Nothing to play.
            writing_ = false;
            // No scan was ever written, so the task is cleared unstarted and the stream ends with
            // a clean status.
            endUnstarted(binding, unstarted_.get(), Outcome{}, out);
            return false;
        }
    }
    // A stream too short to fill its buffer starts only here, such as 3000 scans in a buffer of
    // 10000.
    bool ok = plan.taskStarted || startStream(binding, plan, out);
    if (ok) {
        // Where the clock keeps pace with the writer, every scan written is
        // out already: the task is stopped now. Otherwise the generation
        // runs dry after the last scan, which ends it (the worker takes the
        // driver's underflow as that end).
        std::int64_t generated = 0;
        // With 8000 written and 7900 generated the task is left to run dry; with 8000 generated
        // nothing is left to play and it is stopped.
        ok = !out.driver(binding, readGenerated(binding, plan.task, generated), "%s",
                         kReadingGenerated) &&
             (generated < plan.next ||
              !out.driver(binding, binding.api.DAQmxStopTask(plan.task),
                          "Stopping the generation after its last scan (DAQmxStopTask)"));
    }
    // An abort during these calls can make them fail; it is not recorded as the feed's failure.
    const bool failed = !ok && !plan.stopped();
    if (failed)
        failFeed(binding, plan, out, kEndName);
    ScopedLock hold(lock_);
    writing_ = false;
    ended_.notifyAll();
    return failed;
}

}  // namespace aoquad::host
