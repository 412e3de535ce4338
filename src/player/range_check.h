// The range check of the caller's signal: the first scan that holds a value
// outside the declared range on any channel. A start checks its whole
// signal before anything plays, so that a long one is checked on several
// threads at once; stream writes and a schedule's segments check theirs on
// the calling thread.
#ifndef AOQUAD_PLAYER_RANGE_CHECK_H
#define AOQUAD_PLAYER_RANGE_CHECK_H

#include "aoquad_types.h"

#include <atomic>
#include <cstdint>

namespace aoquad::player {

// The first of the `count` scans from scan `from` of the k channels that
// holds a value outside [minVolts, maxVolts] (NaN included) on any of them,
// or -1.
std::int64_t firstOutOfRange(const float64 *const *channel, std::int32_t k, std::int64_t from,
                             std::int64_t count, float64 minVolts, float64 maxVolts);

// The first of the nObs scans of the k channels that holds a value outside
// [minVolts, maxVolts], or -1, in `first`: on the calling thread and, for a
// long signal, on helper threads, in pieces that each thread takes in turn
// and between which `stop` is looked at. The pieces go from the signal's
// end to its start, so that its first scans, which go to the driver next,
// are those left in the cache. False, without `first`, once `stop` is set.
bool firstScanOutOfRange(const float64 *const *channel, std::int32_t k, std::int64_t nObs,
                         float64 minVolts, float64 maxVolts, const std::atomic<bool> &stop,
                         std::int64_t &first);

}  // namespace aoquad::player

#endif
