/*
 * Formats each ended generation as one CSV row and hands it to a LineFile, which open must have
 * pointed at a path before rows are kept.
 */
#include "timeline.h"

#include <cstdio>

namespace daqmxsim {

bool Timeline::open(const std::string &path, std::string &why)
{
    return file_.open(path, SimFile::Mode::Replace, "task,start,end,scans,status,channels\n", why);
}

bool Timeline::row(std::uint64_t task, double start, double end, std::uint64_t scans, std::int32_t status,
                   std::size_t channels, std::string &why)
{
    // With the timeline off a row counts as taken, so callers need no check of their own.
    if (!file_.enabled())
        return true;
    // Room for any values: a double's %.6f takes at most 317 characters.
    char text[768];
    // The worst case is 634 characters for the two times, 60 for the three counts, 11 for the
    // status and 6 separators: 711 and the terminator, within 768.
    const int n = std::snprintf(text, sizeof text, "%llu,%.6f,%.6f,%llu,%ld,%llu\n",
                                static_cast<unsigned long long>(task), start, end,
                                static_cast<unsigned long long>(scans), static_cast<long>(status),
                                static_cast<unsigned long long>(channels));
    return file_.write(text, n > 0 ? static_cast<std::size_t>(n) : 0, why);
}

}  // namespace daqmxsim
