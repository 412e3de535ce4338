// A schedule: segments of the host's arrays, queued while it plays and
// read in place into the playback's block by the start (which fills the
// driver's buffer) and then by the worker, a block at a time, once the
// buffer has room for a whole block; the worker waits on its own state in
// between, so that an add, the end or an abort wakes it at once.
#include "player.h"

#include "common/monotonic_clock.h"
#include "common/number_text.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace aoquad::player {
namespace {

// The schedule's block: about this long at its rate, at most half the
// driver's buffer (so that a block is written while the rest still
// plays), and no larger than these.
constexpr double kScheduleBlockSeconds = 0.1;
constexpr std::int64_t kScheduleBlockScansAtMost = std::int64_t(1) << 16;
constexpr std::int64_t kScheduleBlockBytesAtMost = std::int64_t(4) << 20;
// The worker's waits: the first for an add this soon, each next twice as
// late up to kSliceSeconds; a wait for room or for the last scans at least
// this long.
constexpr double kFirstWaitSeconds = 0.00005;
constexpr double kLeastWaitSeconds = 0.001;

std::int64_t scheduleBlock(double rate, std::int64_t bufferScans, std::int32_t k)
{
    const double scans = std::floor(rate * kScheduleBlockSeconds);
    std::int64_t block = !(scans < static_cast<double>(kScheduleBlockScansAtMost))
                             ? kScheduleBlockScansAtMost
                             : std::max<std::int64_t>(1, static_cast<std::int64_t>(scans));
    block = std::min(block, kScheduleBlockBytesAtMost /
                                (static_cast<std::int64_t>(k) * std::int64_t(sizeof(float64))));
    return std::max<std::int64_t>(1, std::min(block, bufferScans / 2));
}

// "scan 41 of segment 3", or "its first scan", for the last scan generated.
struct WhereText {
    char text[96];
};

WhereText whereIn(const Schedule &schedule, std::int64_t generated)
{
    WhereText where{};
    const std::int64_t segment = generated > 0 ? schedule.segmentAt(generated - 1) : -1;
    if (segment < 0)
        std::snprintf(where.text, sizeof where.text, "before its first scan");
    else
        std::snprintf(where.text, sizeof where.text, "after scan %" PRId64 " of segment %" PRId64,
                      generated - 1 - schedule.marks(segment).onset, segment);
    return where;
}

}  // namespace

void Player::beginSchedule(const driver::Binding &binding, const TaskPlan &base,
                           const char *operation, float64 rate, std::int32_t bufferScans,
                           const PlaybackSettings &settings, Outcome &out)
{
    HeapPtr<Playback> made = makeHeap<Playback>();
    if (made)
        made->schedule = makeHeap<Schedule>();
    if (!made || !made->schedule) {
        out.own(AOQUAD_ERROR_OUT_OF_MEMORY, "Allocating the schedule's plan");
        return;
    }
    made->mode = Mode::Schedule;
    made->operation = operation;
    made->rate = rate;
    made->k = base.channels.count;
    made->total = kUntilStopped;
    made->bufferScans = bufferScans > 0 ? bufferScans : bufferFloorScans(rate);
    if (!claim(binding, made, settings, "Starting a playback", nullptr, out))
        return;
    Playback &p = *playback_;
    TaskPlan plan = base;
    plan.rate = rate;
    plan.total = kUntilStopped;
    plan.regenerate = false;
    plan.bufferScans = p.bufferScans;
    plan.clockScans = p.bufferScans;
    plan.trigger = settings.trigger;
    float64 actual = 0;
    bool ready = hooks_.freeModule(binding, out) && requireHostFunctions(binding, out) &&
                 configureTask(binding, plan, p.task, out) &&
                 readActualRate(binding, p.task, rate, actual, out);
    if (ready) {
        p.block = scheduleBlock(actual, p.bufferScans, p.k);
        if (!p.allocateScratch() || !p.schedule->reserveBlock(p.block)) {
            out.own(AOQUAD_ERROR_OUT_OF_MEMORY,
                    "Allocating the schedule's block of %" PRId64 " scans", p.block);
            ready = false;
        }
    }
    enterFilling(binding, ready, actual, "The schedule was aborted before it began", out);
}

Playback *Player::enterSchedule(ScopedLock &hold, ScheduleCall call, Outcome &out)
{
    for (;;) {
        const bool schedule = playback_ != nullptr && playback_->mode == Mode::Schedule;
        if (!underWay(phase_) || !schedule || !streamBegun_) {
            if (underWay(phase_) && !schedule)
                out.own(AOQUAD_ERROR_BUSY,
                        "A playback runs on these outputs: it is no schedule");
            else if (underWay(phase_))
                out.own(AOQUAD_ERROR_BUSY, "A schedule is beginning on these outputs");
            else if (call == ScheduleCall::Add && schedule && streamFailed_)
                out = final_;  // its failure, which says where it stopped
            else
                out.own(AOQUAD_ERROR_NO_STREAM,
                        "No schedule takes segments on these outputs: none was begun, or it has "
                        "ended, failed or was aborted");
            return nullptr;
        }
        Schedule &segments = *playback_->schedule;
        if (stop_.load(std::memory_order_relaxed)) {
            out.own(AOQUAD_ERROR_NO_STREAM, "The schedule was aborted");
            return nullptr;
        }
        if (call == ScheduleCall::Add && segments.ended()) {
            out.own(AOQUAD_ERROR_NO_STREAM, "The schedule was ended: it takes no more segments");
            return nullptr;
        }
        if (phase_ != Phase::Ending)
            return playback_.get();
        if (call != ScheduleCall::Add) {
            out.own(AOQUAD_ERROR_NO_STREAM, "The schedule has failed");
            return nullptr;
        }
        // It ends on a failure: the add reports it.
        changed_.wait(hold);
    }
}

void Player::addSegment(const ChannelSet &channels, const SegmentArrays &arrays,
                        std::int64_t &index, Outcome &out)
{
    index = -1;
    std::uint64_t generation = 0;
    {
        ScopedLock hold(lock_);
        if (enterSchedule(hold, ScheduleCall::Add, out) == nullptr)
            return;
        generation = generation_;
    }
    // Checked before the segment is taken, in pieces between which an abort
    // is heard.
    const std::int64_t n = arrays.nObs;
    std::int64_t bad = -1;
    for (std::int64_t from = 0; from < n && bad < 0; from += kPieceScans) {
        if (stop_.load(std::memory_order_acquire)) {
            out.own(AOQUAD_ERROR_ABORTED, "The schedule was aborted: the segment was not added");
            return;
        }
        bad = firstOutOfRange(arrays.channel, arrays.nChannels, from,
                              std::min(kPieceScans, n - from), channels.minVolts,
                              channels.maxVolts);
    }
    if (bad >= 0) {
        out.own(AOQUAD_ERROR_INVALID_ARGUMENT,
                "Scan %" PRId64 " of the segment holds a value outside the declared range %s to "
                "%s V: the segment was not added, the schedule goes on",
                bad, exactNumber(channels.minVolts).text, exactNumber(channels.maxVolts).text);
        return;
    }
    Segment *segment = makeSegment(arrays);
    if (segment == nullptr) {
        out.own(AOQUAD_ERROR_OUT_OF_MEMORY, "Allocating the segment");
        return;
    }
    ScopedLock hold(lock_);
    if (generation_ != generation || enterSchedule(hold, ScheduleCall::Add, out) == nullptr) {
        if (generation_ != generation && !out.failed())
            out.own(AOQUAD_ERROR_NO_STREAM, "The schedule has ended: the segment was not added");
        FreeSegment()(segment);
        return;
    }
    Schedule &segments = *playback_->schedule;
    if (!segments.append(segment)) {
        out.own(AOQUAD_ERROR_OUT_OF_MEMORY, "Allocating the marks of segment %" PRId64,
                segments.added());
        return;
    }
    index = segments.added() - 1;
    changed_.notifyAll();
}

void Player::startSchedule(const driver::Binding &binding, Outcome &out)
{
    Playback *p = nullptr;
    std::uint64_t generation = 0;
    {
        ScopedLock hold(lock_);
        p = enterSchedule(hold, ScheduleCall::Start, out);
        if (p == nullptr)
            return;
        if (phase_ != Phase::Filling || writing_) {
            out.own(AOQUAD_ERROR_BUSY, "The schedule has started already");
            return;
        }
        const std::int64_t scans = p->schedule->scansAdded();
        if (scans < 2) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT,
                    "The schedule holds %" PRId64 " scan%s: it needs at least 2 scans to be "
                    "played; add more, or abort it",
                    scans, scans == 1 ? "" : "s");
            return;
        }
        writing_ = true;  // the one writer: an abort leaves the end to it
        generation = generation_;
    }
    Schedule &segments = *p->schedule;
    bool filled = true;
    while (filled && p->next < p->bufferScans) {
        std::int64_t nPieces = 0, taken = 0;
        {
            ScopedLock hold(lock_);
            taken = segments.take(std::min(p->block, p->bufferScans - p->next), p->next, nPieces);
        }
        if (taken == 0)
            break;  // less than a buffer: it starts with what was added
        filled = p->writeTaken(binding, nPieces, taken, out);
        ScopedLock hold(lock_);
        if (filled)
            p->next += taken;
        segments.releaseTaken();
    }
    const bool started = filled && !p->stopped() && startGeneration(binding, out);
    {
        ScopedLock hold(lock_);
        if (generation_ == generation) {
            writing_ = false;
            changed_.notifyAll();
        }
        if (started)
            return;
        beginEnding();
    }
    if (!out.failed())
        out.own(AOQUAD_ERROR_ABORTED, "The schedule was aborted before it started");
    end(binding, out, true, &out);
}

void Player::endSchedule(const driver::Binding &binding, Outcome &out)
{
    {
        ScopedLock hold(lock_);
        Playback *p = enterSchedule(hold, ScheduleCall::End, out);
        if (p == nullptr)
            return;
        Schedule &segments = *p->schedule;
        if (segments.ended())
            return;  // its last segments still play
        const bool unstarted = phase_ == Phase::Filling && !writing_;
        if (!unstarted || segments.added() > 0) {
            if (phase_ == Phase::Filling && segments.scansAdded() < 2) {
                out.own(AOQUAD_ERROR_INVALID_ARGUMENT,
                        "The schedule holds 1 scan: it needs at least 2 scans to be played; add "
                        "more, or abort it");
                return;
            }
            segments.end();
            changed_.notifyAll();
            return;
        }
        // Ended before its start with no segment: nothing to play.
        if (!beginEnding())
            return;
    }
    end(binding, Outcome{}, true, &out);
}

const Playback *Player::lastSchedule(Outcome &out) const
{
    // Under lock_.
    if (playback_ != nullptr && playback_->mode == Mode::Schedule && streamBegun_)
        return playback_.get();
    out.own(AOQUAD_ERROR_NO_STREAM,
            "No schedule was begun on these outputs since their last playback of another kind");
    return nullptr;
}

void Player::scheduleStatus(std::int64_t &playing, std::int64_t &released, Outcome &out) const
{
    playing = -1;
    released = 0;
    ScopedLock hold(lock_);
    const Playback *p = lastSchedule(out);
    if (p == nullptr)
        return;
    const Schedule &segments = *p->schedule;
    const bool allOut = segments.ended() && segments.exhausted() && generated_ >= p->next;
    if (generating(phase_) && generated_ > 0 && !allOut)
        playing = segments.segmentAt(generated_ - 1);
    released = underWay(phase_) ? segments.released() : segments.added();
}

void Player::segmentReport(std::int64_t index, SegmentReport &report, Outcome &out) const
{
    report = SegmentReport{};
    ScopedLock hold(lock_);
    const Playback *p = lastSchedule(out);
    if (p == nullptr)
        return;
    const Schedule &segments = *p->schedule;
    if (index < 0 || index >= segments.added()) {
        out.own(AOQUAD_ERROR_INVALID_ARGUMENT,
                "There is no segment %" PRId64 ": the schedule has %" PRId64 " (0 to %" PRId64 ")",
                index, segments.added(), segments.added() - 1);
        return;
    }
    const SegmentMarks &marks = segments.marks(index);
    if (marks.onset < 0 || generated_ <= marks.onset)
        return;  // not begun
    const std::int64_t length = marks.end >= 0 ? marks.end - marks.onset : INT64_MAX;
    report.onsetScan = marks.onset;
    report.scansPlayed = std::min(generated_ - marks.onset, length);
    const double rate = actualRate_ > 0 ? actualRate_ : p->rate;
    report.onsetSeconds = startTime_.seconds() + static_cast<double>(marks.onset) / rate;
}

void Player::feedSchedule(const driver::Binding &binding, Playback &p, Outcome &outcome)
{
    // Two driver calls a block in the steady state (a count, a write), so
    // that a networked chassis, whose every call takes milliseconds, keeps
    // up: whether the generation has ended is asked only while nothing can
    // be written and its count stands still, or nothing is left to write.
    Schedule &segments = *p.schedule;
    double slice = kFirstWaitSeconds;
    bool look = false;   // ask whether the generation has ended
    bool count = false;  // read the count before deciding (the worker's start has)
    double countedAt = monotonicSeconds();
    for (;;) {
        if (p.stopped())
            return;
        if (look) {
            bool32 done = 0;
            if (outcome.driver(binding, binding.host.DAQmxIsTaskDone(p.task, &done),
                               "Asking whether the generation has ended (DAQmxIsTaskDone)"))
                return;
            if (done) {
                // Ran dry: after the last segment, the schedule's end; else
                // a failure that says where.
                outcome.driver(binding, binding.api.DAQmxWaitUntilTaskDone(p.task, kSliceSeconds),
                               "Waiting for the generation to end (DAQmxWaitUntilTaskDone)");
                return;
            }
        }
        std::int64_t before = 0;
        if (count) {
            {
                ScopedLock hold(lock_);
                before = generated_;
            }
            if (!refreshCount(binding, outcome))
                return;
            countedAt = monotonicSeconds();
        }
        std::int64_t nPieces = 0, taken = 0;
        bool allOut = false;
        bool caughtUp = false;  // the last count was every scan written
        {
            ScopedLock hold(lock_);
            if (stop_.load(std::memory_order_relaxed))
                return;
            const double rate = actualRate_ > 0 ? actualRate_ : p.rate;
            const bool stood = count && generated_ == before;
            double pause = 0;
            look = false;
            if (segments.exhausted()) {
                look = true;
                if (segments.ended() && generated_ >= p.next) {
                    allOut = true;
                } else if (segments.ended()) {
                    pause = static_cast<double>(p.next - generated_) / rate;  // the last scans
                } else {
                    pause = slice;  // until an add
                    slice = std::min(2 * slice, kSliceSeconds);
                }
            } else {
                // Written only where the driver has room for a whole block,
                // so that what the library holds ahead of the generation
                // never passes the driver's buffer; until then, as long as
                // the generation takes to make room at its rate.
                const std::int64_t room = p.bufferScans - (p.next - generated_);
                if (room >= p.block) {
                    taken = segments.take(p.block, p.next, nPieces);
                    caughtUp = generated_ >= p.next;
                    slice = kFirstWaitSeconds;
                } else {
                    const double untilRoom = static_cast<double>(p.block - room) / rate;
                    // Just counted: a little past that moment; after a
                    // write, less the time since the last count.
                    pause = count ? untilRoom + kLeastWaitSeconds
                                  : untilRoom - (monotonicSeconds() - countedAt);
                    look = stood;
                }
            }
            if (!allOut && taken == 0) {
                if (pause > 0)
                    changed_.waitFor(hold, std::min(pause, kSliceSeconds));
                count = true;
                continue;
            }
        }
        if (allOut) {
            // Every scan is out (the simulated chassis at time scale 0,
            // whose clock waits for the writer): stopped now, not run dry.
            outcome.driver(binding, binding.api.DAQmxStopTask(p.task),
                           "Stopping the generation after its last scan (DAQmxStopTask)");
            ScopedLock hold(lock_);
            endStopped_ = true;
            return;
        }
        const bool written = p.writeTaken(binding, nPieces, taken, outcome);
        ScopedLock hold(lock_);
        if (written)
            p.next += taken;
        segments.releaseTaken();
        if (!written)
            return;
        // The next wait is told by the last count, as the generation makes
        // room at its rate; where it had generated every scan written (the
        // simulated chassis at time scale 0, whose clock waits for the
        // writer), the count is read again at once.
        count = caughtUp;
    }
}

Outcome Player::scheduleFinal(const Outcome &result, const Outcome &cleanup) const
{
    const Playback &p = *playback_;
    const Schedule &segments = *p.schedule;
    const bool allOut = segments.ended() && segments.exhausted() && generated_ >= p.next;
    const WhereText where = whereIn(segments, generated_);
    Outcome final;
    if (allOut && (!result.failed() || result.status == DAQMX_STATUS_RAN_DRY)) {
        // Ended by the host: running dry after the last scan is its end.
        if (!result.failed())
            final = result;
        final.merge(cleanup);
        final.name(playbackName(p.operation).text);
    } else if (stop_.load(std::memory_order_relaxed)) {
        final.own(AOQUAD_ERROR_ABORTED,
                  "The schedule was aborted %s, %" PRId64 " scans generated", where.text,
                  generated_);
    } else if (result.failed() || cleanup.failed()) {
        const Outcome &cause = result.failed() ? result : cleanup;
        char what[kTextSize];
        copyText(what, static_cast<int32>(sizeof what), cause.text);
        what[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(what[0])));
        final.own(cause.status, "The schedule %s %s (%" PRId64 " scans generated)%s: %s",
                  cause.status == DAQMX_STATUS_RAN_DRY ? "ran dry" : "stopped", where.text,
                  generated_,
                  cause.status == DAQMX_STATUS_RAN_DRY ? ": no segment came in time" : "", what);
        final.name(playbackName(p.operation).text);
    } else {
        final.own(AOQUAD_ERROR_ABORTED,
                  "The schedule's generation was stopped %s, %" PRId64 " scans generated",
                  where.text, generated_);
    }
    return final;
}

double Player::startTime() const
{
    ScopedLock hold(lock_);
    return startTime_.seconds();
}

}  // namespace aoquad::player
