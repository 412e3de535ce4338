#include "paired_writes.h"

#include "common/monotonic_clock.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace aoquad::player {
namespace {

// A block of fewer samples is interleaved in less time than a turn between
// two threads takes.
constexpr std::int64_t kFewestSamples = std::int64_t(1) << 14;
// The second thread's block takes at most this much memory (4 MiB).
constexpr std::int64_t kMostSamples = std::int64_t(1) << 19;
// How long a thread looks at the turn before it sleeps: where the driver
// takes blocks as fast as they come (time scale 0) the turn comes within
// microseconds, sooner than a sleep and a wake-up; where it takes them in
// real time a thread waits for the other's room far longer, asleep. So a
// thread whose last wait was longer than the spin looks only briefly.
constexpr double kSpinSeconds = 0.0005;
constexpr double kBriefSpinSeconds = 0.00002;
// How often a sleeping thread looks at the abort: the player's abort
// notifies the player's state, not the pair's.
constexpr double kLookSeconds = 0.02;

void pause()
{
#if defined(__SSE2__)
    _mm_pause();
#endif
}

}  // namespace

bool PairedWrites::worthIt(const Playback &p)
{
    if (p.mode != Mode::Once && p.mode != Mode::StreamedLoop)
        return false;
    const std::int64_t samples = p.block * p.k;
    if (samples < kFewestSamples || samples > kMostSamples)
        return false;
    if (p.total != kUntilStopped && p.total - p.next <= 2 * p.block)
        return false;
    return processorCount() > 1;
}

bool PairedWrites::begin()
{
    base_ = p_.next;
    block_ = allocateSamples(static_cast<std::size_t>(p_.block * p_.k));
    return block_ != nullptr && thread_.start(&PairedWrites::run, this);
}

bool PairedWrites::exists(std::int64_t block) const
{
    return p_.total == kUntilStopped || firstOf(block) < p_.total;
}

std::int64_t PairedWrites::countOf(std::int64_t block) const
{
    const std::int64_t first = firstOf(block);
    return p_.total == kUntilStopped ? p_.block : std::min(p_.block, p_.total - first);
}

bool PairedWrites::awaitTurn(std::int64_t block, double &lastWait)
{
    if (turn_.load(std::memory_order_acquire) == block) {
        lastWait = 0;
    } else if (!quit_.load(std::memory_order_relaxed)) {
        const double from = monotonicSeconds();
        const double until = from + (lastWait > kSpinSeconds ? kBriefSpinSeconds : kSpinSeconds);
        double now = from;
        while (turn_.load(std::memory_order_acquire) != block && now < until) {
            pause();
            now = monotonicSeconds();
        }
        lastWait = now - from;  // longer, should it sleep
    }
    const double slept = monotonicSeconds();
    ScopedLock hold(lock_);
    for (;;) {
        // The worker's failure first: the second thread writes nothing after it.
        if (quit_.load(std::memory_order_relaxed))
            return false;
        if (turn_.load(std::memory_order_acquire) == block) {
            if (lastWait > kBriefSpinSeconds)
                lastWait += monotonicSeconds() - slept;
            return true;
        }
        if (otherFailed_ || otherEnded_ || p_.stopped())
            return false;
        changed_.waitFor(hold, kLookSeconds);
    }
}

void PairedWrites::passTurn(std::int64_t next)
{
    turn_.store(next, std::memory_order_release);
    ScopedLock hold(lock_);
    changed_.notifyAll();
}

void PairedWrites::run(void *self) { static_cast<PairedWrites *>(self)->writeOdd(); }

void PairedWrites::writeOdd()
{
    Outcome outcome;
    double lastWait = 0;
    for (std::int64_t j = 1; exists(j); j += 2) {
        const std::int64_t first = firstOf(j), count = countOf(j);
        if (!p_.interleave(block_.get(), first, count) || !awaitTurn(j, lastWait))
            break;
        if (!p_.writeBlock(binding_, block_.get(), first, count, outcome))
            break;
        passTurn(j + 1);
        // The worker counts after its own blocks: this thread after its
        // own, so that the count keeps pace with every block.
        const BetweenSlices &recount = p_.betweenSlices;
        if (recount.call != nullptr)
            recount.call(recount.context);
    }
    ScopedLock hold(lock_);
    otherOutcome_ = outcome;
    otherFailed_ = outcome.failed();
    otherEnded_ = true;
    changed_.notifyAll();
}

bool PairedWrites::writeNext(Outcome &out)
{
    const std::int64_t j = own_;
    if (!exists(j)) {
        // The second thread has the last block.
        if (!awaitTurn(j, workerWait_))
            return otherFailure(out);
        p_.next = p_.total;
        return true;
    }
    const std::int64_t first = firstOf(j), count = countOf(j);
    if (!p_.interleave(p_.scratch.get(), first, count))
        return false;
    if (!awaitTurn(j, workerWait_))
        return otherFailure(out);
    if (!p_.writeBlock(binding_, p_.scratch.get(), first, count, out)) {
        quit_.store(true, std::memory_order_relaxed);
        ScopedLock hold(lock_);
        changed_.notifyAll();
        return false;
    }
    passTurn(j + 1);
    own_ = j + 2;
    // Past the second thread's block too once it has been written; until
    // then, past this one.
    p_.next = first + count;
    return true;
}

bool PairedWrites::otherFailure(Outcome &out)
{
    ScopedLock hold(lock_);
    if (otherFailed_)
        out.merge(otherOutcome_);
    return false;
}

void PairedWrites::finish(Outcome *out)
{
    if (!thread_.running())
        return;
    quit_.store(true, std::memory_order_relaxed);
    {
        ScopedLock hold(lock_);
        changed_.notifyAll();
    }
    thread_.join();
    if (out != nullptr && !otherFailed_)
        out->merge(otherOutcome_);  // its warnings
}

}  // namespace aoquad::player
