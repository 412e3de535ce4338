// A playback from the caller's arrays written by two threads in turn, block
// by block: the worker writes the even blocks from its scratch block, a
// second thread the odd ones from a block of its own. Each interleaves its
// next block while the other hands its block to the driver, so that the
// interleave (which reads the caller's arrays from memory at the speed of
// one processor) and the driver's copy of each block run side by side, and
// each block stays in the cache of the thread that made it. The driver gets
// the blocks in order: a thread writes only in its turn.
#ifndef AOQUAD_PLAYER_PAIRED_WRITES_H
#define AOQUAD_PLAYER_PAIRED_WRITES_H

#include "playback.h"

#include "common/cond_var.h"
#include "common/mutex.h"
#include "common/sample_array.h"
#include "common/thread.h"

#include <atomic>
#include <cstdint>

namespace aoquad::player {

class PairedWrites {
public:
    PairedWrites(const driver::Binding &binding, Playback &playback)
        : binding_(binding), p_(playback)
    {
    }
    ~PairedWrites() { finish(); }
    PairedWrites(const PairedWrites &) = delete;
    PairedWrites &operator=(const PairedWrites &) = delete;

    // Whether a second writer pays for `p`: a playback from the caller's
    // arrays with more than two blocks left, blocks long enough for a turn
    // to cost little beside their interleave and short enough for a second
    // one to cost little memory, and more than one processor.
    static bool worthIt(const Playback &p);

    // Starts the second thread on the odd blocks from the playback's next
    // scan. False when it cannot be had (no memory, no thread): the worker
    // writes every block itself.
    bool begin();

    // The worker's next block, in its turn, or (when the second thread has
    // the last one) the wait for that block; moves the playback's next scan
    // past the blocks written. False on an abort, or on a failure in `out`
    // (the worker's own write's or the second thread's).
    bool writeNext(Outcome &out);

    // Stops the second thread and waits for it: from then on it reads
    // nothing of the caller's. Its warnings go to `out`.
    void finish(Outcome *out = nullptr);

private:
    static void run(void *self);
    void writeOdd();
    std::int64_t firstOf(std::int64_t block) const { return base_ + block * p_.block; }
    bool exists(std::int64_t block) const;
    std::int64_t countOf(std::int64_t block) const;
    // Until block `block` is the next to write (true), or the second thread
    // failed or ended, an abort, or the worker quit (false). `lastWait`:
    // the caller's last wait, in seconds (a long one: it spins briefly), and
    // then this one's.
    bool awaitTurn(std::int64_t block, double &lastWait);
    void passTurn(std::int64_t next);
    // After a turn that did not come: false, with the second thread's
    // failure in `out` when it failed.
    bool otherFailure(Outcome &out);

    const driver::Binding &binding_;
    Playback &p_;
    std::int64_t base_ = 0;   // the playback's next scan when the pair began
    std::int64_t own_ = 0;    // the worker's next block (even)
    double workerWait_ = 0;   // the worker's last wait for its turn, in seconds
    SampleArray block_;       // the second thread's block
    Mutex lock_;
    CondVar changed_;
    std::atomic<std::int64_t> turn_{0};  // the block whose write comes next
    std::atomic<bool> quit_{false};      // the worker writes no more
    bool otherFailed_ = false;           // under lock_, as otherOutcome_ once it has ended
    bool otherEnded_ = false;
    Outcome otherOutcome_;               // the second thread's writes
    Thread thread_;
};

}  // namespace aoquad::player

#endif
