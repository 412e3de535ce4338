// Moving a write's values into an output buffer, checked against each
// channel's range in the same pass: a block of the library's largest
// playback is 64 MB, and reading it twice would cost as much as the copy.
#ifndef DAQMXSIM_SAMPLE_COPY_H
#define DAQMXSIM_SAMPLE_COPY_H

#include "task.h"

#include <cstdint>
#include <vector>

namespace daqmxsim {

// Index in `values` of the first value outside its channel's range, or -1.
// `by_scan`: the values are interleaved (scan after scan); otherwise all
// of channel 0 come first, then channel 1, and so on.
std::int64_t find_out_of_range(const double *values, std::uint64_t scans, const std::vector<Channel> &channels,
                               bool by_scan);

// Copies `scans` scans to `dst`, interleaved, and returns what
// find_out_of_range would. `dst` is written either way; the caller counts
// the scans as written only when all values are in range.
std::int64_t copy_checked(double *dst, const double *values, std::uint64_t scans,
                          const std::vector<Channel> &channels, bool by_scan);

}  // namespace daqmxsim

#endif
