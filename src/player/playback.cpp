/*
 * Moves scans from the caller's per-channel arrays to the driver: a block is interleaved into the
 * scratch buffer, then written in short waits so that an abort is noticed. The scratch must be
 * allocated before any write, and it holds one block at a time. Reads of the arrays go through
 * ReadingArrays, whose shared count tells an abort when they are free. A false result with no
 * failure in the Outcome means an abort, not an error.
 */
#include "playback.h"

#include "signal/interleave_kernel.h"

#include "common/monotonic_clock.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>

namespace aoquad::player {
namespace {

// Counts the calling thread among the readers of the caller's arrays for
// its scope; `reading()` is false, with nothing counted, once an abort was
// asked for (an abort waits for the count to fall to 0).
//
// A piece of fewer than kCountedScans scans is read uncounted: it takes
// less time than an abort ever waits (an abort waits for a reader only
// once its patience is over, and no piece starts after it was asked for),
// and counting it would cost tiny blocks more than their interleave.
class ReadingArrays {
public:
    static constexpr std::int64_t kCountedScans = 4096;
    ReadingArrays(const Playback &playback, std::int64_t scans)
        : playback_(playback), counted_(scans >= kCountedScans)
    {
        // The count goes up before the stop flag is read: in the other order an abort could see 0
        // readers and return just before the arrays are read.
        if (counted_)
            playback_.readers->fetch_add(1, std::memory_order_seq_cst);
        reading_ = !playback_.stopped();
    }
    ~ReadingArrays()
    {
        // No wake-up is sent: the waiting abort looks at the count again every few milliseconds.
        if (counted_)
            playback_.readers->fetch_sub(1, std::memory_order_seq_cst);
    }
    ReadingArrays(const ReadingArrays &) = delete;
    ReadingArrays &operator=(const ReadingArrays &) = delete;
    bool reading() const { return reading_; }

private:
    const Playback &playback_;
    const bool counted_;
    bool reading_ = false;
};

}  // namespace

std::int64_t bufferFloorScans(double rate)
{
    // The cap is applied while the value is still a double, so a huge rate cannot overflow the
    // cast. At 1000 scans/s this gives 500 scans; at 1 scan/s, ceil(0.5) is 1 and the result is
    // raised to 2.
    const double scans = std::min(std::ceil(rate * kBufferFloorSeconds),
                                  static_cast<double>(kBufferFloorScansAtMost));
    return scans > 2 ? static_cast<std::int64_t>(scans) : 2;
}

int32 writeSliced(const driver::Binding &binding, TaskHandle task, std::int32_t k,
                  const float64 *data, std::int64_t count, double deadline,
                  const std::atomic<bool> &stop, std::int64_t &written,
                  const BetweenSlices &between)
{
    written = 0;
    for (;;) {
        double timeout = 0;
        if (std::isinf(deadline)) {
            timeout = kSliceSeconds;
        } else if (deadline > 0) {
            const double left = deadline - monotonicSeconds();
            // Clamped at 0 once the deadline has passed, since DAQmx takes a timeout of -1 as a
            // wait without limit.
            timeout = std::max(0.0, std::min(kSliceSeconds, left));
        }
        const std::int64_t rest = count - written;
        int32 taken = 0;
        const int32 status = binding.api.DAQmxWriteAnalogF64(
            task, static_cast<int32>(rest), 0, timeout, DAQmx_Val_GroupByScanNumber,
            data + written * k, &taken, nullptr);
        // Warnings are positive and count as success, so the whole rest is taken as written.
        if (status >= 0) {
            written = count;
            return status;
        }
        // A write that ran out of room may still have taken part of the data. With 1000 scans and
        // 300 taken, the next call starts at data + 300 * k with 700 left. The clamp keeps that
        // pointer inside the block whatever count comes back.
        written += std::clamp<std::int64_t>(taken, 0, rest);
        if (status != DAQMX_STATUS_NO_SPACE_YET)
            return status;
        if (written >= count)
            return 0;
        // Checked only after a write, so even a deadline of 0 or a stop already set gets one
        // attempt.
        if (stop.load(std::memory_order_acquire) || deadline <= 0 ||
            (!std::isinf(deadline) && monotonicSeconds() >= deadline))
            return status;
        if (between.call != nullptr)
            between.call(between.context);
    }
}

bool Playback::allocateScratch()
{
    const std::int64_t bytesPerScan = static_cast<std::int64_t>(k) * sizeof(float64);
    // Dividing the limit avoids a product that could itself overflow; k must be at least 1 here,
    // or the division is by zero.
    if (block <= 0 || static_cast<std::uint64_t>(block) > SIZE_MAX / static_cast<std::uint64_t>(bytesPerScan))
        return false;
    scratch = allocateSamples(static_cast<std::size_t>(block) * static_cast<std::size_t>(k));
    return scratch != nullptr;
}

bool Playback::firstScanOutOfRange(float64 minVolts, float64 maxVolts,
                                   std::int64_t &first) const
{
    // One reader for the whole check, not one per piece; the stop flag is passed down so that a
    // long check can end early.
    const ReadingArrays reading(*this, nObs);
    return reading.reading() &&
           player::firstScanOutOfRange(channel, k, nObs, minVolts, maxVolts, *stop, first);
}

bool Playback::interleave(float64 *dest, std::int64_t first, std::int64_t count) const
{
    const ReadingArrays reading(*this, count);
    for (std::int64_t done = 0; done < count;) {
        if (!reading.reading() || stopped())
            return false;
        // A loop's block may run over the seam: its pieces end there.
        const std::int64_t at = (first + done) % nObs;
        // With nObs 1000, first 900 and count 300, the pieces are 100 scans from scan 900, then
        // 200 from scan 0. On an abort dest is left partly filled.
        const std::int64_t piece = std::min({kPieceScans, count - done, nObs - at});
        const float64 *from[kMostChannels];
        for (std::int32_t c = 0; c < k; ++c) from[c] = channel[c] + at;
        signal::interleaveNPiece(dest + done * k, from, static_cast<std::size_t>(k),
                                 static_cast<std::size_t>(piece), static_cast<std::size_t>(count));
        done += piece;
    }
    return true;
}

bool Playback::write(const driver::Binding &binding, std::int64_t first, std::int64_t count,
                     Outcome &out)
{
    return interleave(scratch.get(), first, count) && writeScratch(binding, first, count, out);
}

bool Playback::writeTaken(const driver::Binding &binding, std::int64_t nPieces,
                          std::int64_t count, Outcome &out)
{
    {
        // The scope ends the read before the driver is called: that write may wait long for room,
        // and an abort must not wait for it as a reader.
        const ReadingArrays reading(*this, count);
        if (!reading.reading() || stopped())
            return false;
        interleavePieces(scratch.get(), schedule->pieces(), nPieces, k, count);
    }
    return writeScratch(binding, next, count, out);
}

bool Playback::writeScratch(const driver::Binding &binding, std::int64_t first,
                            std::int64_t count, Outcome &out)
{
    return writeBlock(binding, scratch.get(), first, count, out);
}

bool Playback::writeBlock(const driver::Binding &binding, const float64 *data,
                          std::int64_t first, std::int64_t count, Outcome &out) const
{
    // Before the start the buffer takes the block at once or never.
    const double deadline = taskStarted ? HUGE_VAL : 0;
    std::int64_t written = 0;
    const int32 status =
        writeSliced(binding, task, k, data, count, deadline, *stop, written, betweenSlices);
    // Out of room after a stop is the abort itself, so nothing goes into out; without a stop the
    // same status is reported as an error.
    if (status == DAQMX_STATUS_NO_SPACE_YET && stopped())
        return false;
    if (mode == Mode::Schedule)
        return !out.driver(binding, status,
                           "Writing scans %" PRId64 " to %" PRId64
                           " of the schedule to the driver's buffer (DAQmxWriteAnalogF64)",
                           first, first + count - 1);
    const bool loop = mode != Mode::Once;
    return !out.driver(binding, status,
                       "Writing scans %" PRId64 " to %" PRId64 " of %s%" PRId64
                       "%s to the driver's buffer (DAQmxWriteAnalogF64)",
                       first, first + count - 1, loop ? "the loop of " : "", nObs,
                       loop ? " scans" : "");
}

bool Playback::writeNextBlock(const driver::Binding &binding, std::int64_t upTo, Outcome &out)
{
    // With next 900, block 400 and upTo 1000, 100 scans are written. The position advances only
    // after the whole block is taken, so a failed write leaves it at the block's start.
    const std::int64_t count = std::min(block, upTo - next);
    if (!write(binding, next, count, out))
        return false;
    next += count;
    return true;
}

bool Playback::moreToWrite() const
{
    if (mode == Mode::RegeneratedLoop || mode == Mode::Stream || mode == Mode::Schedule)
        return false;
    // An endless loop has no last scan to compare with, so it has more to write until it is
    // stopped.
    return total == kUntilStopped || next < total;
}

}  // namespace aoquad::player
