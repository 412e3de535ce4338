// Moving a write's values into an output buffer, checked against each
// channel's range in the same pass: a block of the library's largest
// playback is 64 MB, and reading it twice would cost as much as the copy.
#ifndef DAQMXSIM_SAMPLE_COPY_H
#define DAQMXSIM_SAMPLE_COPY_H

#include "task.h"

#include <cstdint>
#include <vector>

namespace daqmxsim {

// The caller's array of a write: `scans` scans, interleaved (`by_scan`,
// scan after scan) or all of channel 0 first, then channel 1, and so on.
// Values from DAC codes (`unscaled`) are within the module's range by
// their making and are not checked against the channels' own.
struct WriteArray {
    const double *values;
    std::uint64_t scans;
    bool by_scan;
    bool unscaled = false;
};

// Index in `array.values` of the first value of scans first..first+count-1
// outside its channel's range, or -1.
std::int64_t find_out_of_range(const WriteArray &array, std::uint64_t first, std::uint64_t count,
                               const std::vector<Channel> &channels);

// Copies scans first..first+count-1 to `dst`, interleaved, and returns what
// find_out_of_range would. `dst` is written either way; the caller counts
// the scans as written only when all values are in range.
std::int64_t copy_checked(double *dst, const WriteArray &array, std::uint64_t first, std::uint64_t count,
                          const std::vector<Channel> &channels);

}  // namespace daqmxsim

#endif
