#include "sample_copy.h"

namespace daqmxsim {
namespace {

bool in_range(double v, const Channel &c) { return v >= c.min && v <= c.max; }  // false for NaN

bool same_ranges(const std::vector<Channel> &channels)
{
    for (const Channel &c : channels)
        if (c.min != channels.front().min || c.max != channels.front().max)
            return false;
    return true;
}

// Index in the caller's array of value `c` of scan `scan`.
std::uint64_t index_of(const WriteArray &array, std::uint64_t scan, std::uint64_t c, std::uint64_t nch)
{
    return array.by_scan ? scan * nch + c : c * array.scans + scan;
}

}  // namespace

std::int64_t find_out_of_range(const WriteArray &array, std::uint64_t first, std::uint64_t count,
                               const std::vector<Channel> &channels)
{
    const std::uint64_t nch = channels.size();
    // In the array's own order, so that the first bad value is reported.
    for (std::uint64_t i = 0; i < count * nch; ++i) {
        const std::uint64_t c = array.by_scan ? i % nch : i / count;
        const std::uint64_t scan = first + (array.by_scan ? i / nch : i % count);
        const std::uint64_t at = index_of(array, scan, c, nch);
        if (!in_range(array.values[at], channels[c]))
            return static_cast<std::int64_t>(at);
    }
    return -1;
}

std::int64_t copy_checked(double *dst, const WriteArray &array, std::uint64_t first, std::uint64_t count,
                          const std::vector<Channel> &channels)
{
    const std::uint64_t nch = channels.size();
    const std::uint64_t n = count * nch;
    bool bad = false;
    if (array.by_scan && same_ranges(channels)) {
        // The library's case: one range for all channels, values in scan
        // order. A branch-free loop the compiler vectorises.
        const double *src = array.values + first * nch;
        const double lo = channels.front().min;
        const double hi = channels.front().max;
        for (std::uint64_t i = 0; i < n; ++i) {
            const double v = src[i];
            dst[i] = v;
            bad |= !(v >= lo && v <= hi);
        }
    } else {
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::uint64_t c = i % nch;
            const double v = array.values[index_of(array, first + i / nch, c, nch)];
            dst[i] = v;
            bad |= !in_range(v, channels[c]);
        }
    }
    return bad ? find_out_of_range(array, first, count, channels) : -1;
}

}  // namespace daqmxsim
