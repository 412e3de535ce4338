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

}  // namespace

std::int64_t find_out_of_range(const double *values, std::uint64_t scans, const std::vector<Channel> &channels,
                               bool by_scan)
{
    const std::uint64_t nch = channels.size();
    for (std::uint64_t i = 0; i < scans * nch; ++i) {
        const Channel &c = channels[by_scan ? i % nch : i / scans];
        if (!in_range(values[i], c))
            return static_cast<std::int64_t>(i);
    }
    return -1;
}

std::int64_t copy_checked(double *dst, const double *values, std::uint64_t scans,
                          const std::vector<Channel> &channels, bool by_scan)
{
    const std::uint64_t nch = channels.size();
    const std::uint64_t n = scans * nch;
    bool bad = false;
    if (by_scan && same_ranges(channels)) {
        // The library's case: one range for all channels, values in scan
        // order. A branch-free loop the compiler vectorises.
        const double lo = channels.front().min;
        const double hi = channels.front().max;
        for (std::uint64_t i = 0; i < n; ++i) {
            const double v = values[i];
            dst[i] = v;
            bad |= !(v >= lo && v <= hi);
        }
    } else {
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::uint64_t c = by_scan ? i % nch : i / scans;
            const std::uint64_t to = by_scan ? i : (i % scans) * nch + c;
            dst[to] = values[i];
            bad |= !in_range(values[i], channels[c]);
        }
    }
    return bad ? find_out_of_range(values, scans, channels, by_scan) : -1;
}

}  // namespace daqmxsim
