/*
 * Holds the steps a plan needs to move samples to the driver: buffer sizing, range checks,
 * interleaving and writing. A plan's scratch block must be allocated before write, which gathers a
 * block there from the four channels and passes it on in one driver call. writeNextBlock builds on
 * it and advances `next`, the position from which moreToWrite tells whether blocks remain. Long
 * loops look at stopped() between pieces, so an abort takes effect early.
 */
#include "stream_plan.h"

#include "signal/interleave_kernel.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>

namespace aoquad::host {

std::int64_t bufferFloorScans(double rate)
{
    // Capped while still a double, so a huge rate never reaches the integer conversion; the result
    // is at least 2.
    const double scans = std::min(std::ceil(rate * kBufferFloorSeconds),
                                  static_cast<double>(kBufferFloorScansAtMost));
    return scans > 2 ? static_cast<std::int64_t>(scans) : 2;
}

// On a failure `generated` keeps its old value.
int32 readGenerated(const driver::Binding &binding, TaskHandle task, std::int64_t &generated)
{
    uInt64 total = 0;
    const int32 status = binding.host.DAQmxGetWriteTotalSampPerChanGenerated(task, &total);
    if (status >= 0)
        generated = static_cast<std::int64_t>(total);
    return status;
}

void readGenerated(const driver::Binding &binding, TaskHandle task, std::int64_t &generated,
                   Outcome &out)
{
    out.driver(binding, readGenerated(binding, task, generated), "%s", kReadingGenerated);
}

bool StreamPlayer::Plan::allocateScratch()
{
    // Keeps the byte count of the block from overflowing size_t.
    if (block > static_cast<std::int64_t>(SIZE_MAX / kBytesPerScan))
        return false;
    scratch = allocateSamples(static_cast<std::size_t>(block) * kChannels);
    return scratch != nullptr;
}

// Returns the earliest bad scan over all channels, or -1. `end` shrinks with each find: if channel
// 0 is bad at 7, channel 1 is searched only below 7, and a bad value at 3 wins.
std::int64_t firstOutOfRange(const float64 *const channel[kChannels], std::int64_t from,
                             std::int64_t count, float64 minVolts, float64 maxVolts)
{
    std::int64_t end = from + count;
    for (int c = 0; c < kChannels; ++c) {
        const float64 *samples = channel[c];
        for (std::int64_t i = from; i < end; ++i) {
            // Written as a negated test so that NaN counts as out of range.
            if (!(samples[i] >= minVolts && samples[i] <= maxVolts)) {
                end = i;
                break;
            }
        }
    }
    return end < from + count ? end : -1;
}

// False means stopped before the check was complete, and `first` then says nothing; true gives the
// bad scan or -1.
bool StreamPlayer::Plan::firstScanOutOfRange(float64 minVolts, float64 maxVolts,
                                             std::int64_t &first) const
{
    for (std::int64_t from = 0; from < signal.nObs; from += kPieceScans) {
        if (stopped())
            return false;
        first = firstOutOfRange(signal.channel, from, std::min(kPieceScans, signal.nObs - from),
                                minVolts, maxVolts);
        if (first >= 0)
            return true;
    }
    first = -1;
    return true;
}

bool StreamPlayer::Plan::write(const driver::Binding &binding, std::int64_t first,
                               std::int64_t count, Outcome &out)
{
    const std::int64_t nObs = signal.nObs;
    for (std::int64_t done = 0; done < count;) {
        if (stopped())
            return false;
        // A loop's block may run over the seam: its pieces end there.
        const std::int64_t at = (first + done) % nObs;
        const std::int64_t piece = std::min({kPieceScans, count - done, nObs - at});
        const std::size_t from = static_cast<std::size_t>(at);
        const signal::Channels4 source{{signal.channel[0] + from, signal.channel[1] + from,
                                        signal.channel[2] + from, signal.channel[3] + from}};
        signal::interleave4Piece(scratch.get() + done * kChannels, source,
                                 static_cast<std::size_t>(piece), static_cast<std::size_t>(count));
        done += piece;
    }
    int32 written = 0;
    const int32 status = binding.api.DAQmxWriteAnalogF64(
        task, static_cast<int32>(count), 0, DAQmx_Val_WaitInfinitely,
        DAQmx_Val_GroupByScanNumber, scratch.get(), &written, nullptr);
    const bool loop = kind != Kind::Once;
    return !out.driver(binding, status,
                       "Writing scans %" PRId64 " to %" PRId64 " of %s%" PRId64
                       "%s to the driver's buffer (DAQmxWriteAnalogF64)",
                       first, first + count - 1, loop ? "the loop of " : "", nObs,
                       loop ? " scans" : "");
}

bool StreamPlayer::Plan::writeNextBlock(const driver::Binding &binding, std::int64_t upTo,
                                        Outcome &out)
{
    const std::int64_t count = std::min(block, upTo - next);
    if (!write(binding, next, count, out))
        return false;
    // Moves only after a successful write, so `next` never counts a failed block.
    next += count;
    return true;
}

bool StreamPlayer::Plan::moreToWrite() const
{
    // A regenerated loop gets no further blocks here, and a stream's scans come from the host's
    // writes.
    if (kind == Kind::RegeneratedLoop || kind == Kind::Stream)
        return false;
    return total == kUntilStopped || next < total;
}

}  // namespace aoquad::host
