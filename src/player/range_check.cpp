#include "range_check.h"

#include "signal/range_kernel.h"

#include "common/thread.h"

#include <algorithm>
#include <cstddef>

namespace aoquad::player {
namespace {

// A piece of the check: about 4 MB of samples, read in well under a
// millisecond, so that an abort is heard at once and the threads share the
// work evenly.
constexpr std::int64_t kPieceSamples = std::int64_t(1) << 19;
// A signal of fewer samples is checked on the calling thread alone: it
// takes less time than starting threads would save.
constexpr std::int64_t kParallelSamples = std::int64_t(1) << 21;
// The threads of one check at the most, the calling thread included:
// beyond that many the memory's bandwidth, not the processors, is the
// limit.
constexpr unsigned kMostThreads = 8;

// What the threads of one check share.
struct SharedCheck {
    const float64 *const *channel;
    std::int32_t k;
    std::int64_t nObs;
    float64 minVolts, maxVolts;
    const std::atomic<bool> *stop;
    std::int64_t pieceScans;
    std::int64_t pieces;
    std::atomic<std::int64_t> taken{0};      // pieces handed out, from the last one
    std::atomic<std::int64_t> first{-1};     // the first scan out of range found
    std::atomic<bool> stopped{false};        // a thread saw the stop
};

void foundAt(SharedCheck &s, std::int64_t scan)
{
    std::int64_t seen = s.first.load(std::memory_order_relaxed);
    while ((seen < 0 || scan < seen) &&
           !s.first.compare_exchange_weak(seen, scan, std::memory_order_relaxed))
        ;
}

// Takes pieces until none is left or the stop is set.
void checkPieces(SharedCheck &s)
{
    for (;;) {
        if (s.stop->load(std::memory_order_acquire)) {
            s.stopped.store(true, std::memory_order_relaxed);
            return;
        }
        const std::int64_t taken = s.taken.fetch_add(1, std::memory_order_relaxed);
        if (taken >= s.pieces)
            return;
        const std::int64_t from = (s.pieces - 1 - taken) * s.pieceScans;
        const std::int64_t found = s.first.load(std::memory_order_relaxed);
        if (found >= 0 && found < from)
            continue;  // a scan before this piece is out of range already
        const std::int64_t bad = firstOutOfRange(s.channel, s.k, from,
                                                 std::min(s.pieceScans, s.nObs - from),
                                                 s.minVolts, s.maxVolts);
        if (bad >= 0)
            foundAt(s, bad);
    }
}

void helpCheck(void *shared) { checkPieces(*static_cast<SharedCheck *>(shared)); }

}  // namespace

std::int64_t firstOutOfRange(const float64 *const *channel, std::int32_t k, std::int64_t from,
                             std::int64_t count, float64 minVolts, float64 maxVolts)
{
    // Each channel up to the first bad scan found on those before it.
    std::int64_t end = from + count;
    for (std::int32_t c = 0; c < k && end > from; ++c)
        end = from + static_cast<std::int64_t>(signal::firstOutsideRange(
                         channel[c] + from, static_cast<std::size_t>(end - from), minVolts,
                         maxVolts));
    return end < from + count ? end : -1;
}

bool firstScanOutOfRange(const float64 *const *channel, std::int32_t k, std::int64_t nObs,
                         float64 minVolts, float64 maxVolts, const std::atomic<bool> &stop,
                         std::int64_t &first)
{
    SharedCheck s;
    s.channel = channel;
    s.k = k;
    s.nObs = nObs;
    s.minVolts = minVolts;
    s.maxVolts = maxVolts;
    s.stop = &stop;
    s.pieceScans = std::max<std::int64_t>(1, kPieceSamples / std::max<std::int32_t>(k, 1));
    s.pieces = (nObs + s.pieceScans - 1) / s.pieceScans;
    unsigned threads = 1;
    if (nObs * k >= kParallelSamples)
        threads = static_cast<unsigned>(std::min<std::int64_t>(
            std::min(processorCount(), kMostThreads), s.pieces));
    // A helper the system cannot start leaves its share to the others.
    Thread helpers[kMostThreads - 1];
    for (unsigned h = 0; h + 1 < threads; ++h) helpers[h].start(&helpCheck, &s);
    checkPieces(s);
    for (Thread &helper : helpers) helper.join();
    if (s.stopped.load(std::memory_order_relaxed))
        return false;
    first = s.first.load(std::memory_order_relaxed);
    return true;
}

}  // namespace aoquad::player
