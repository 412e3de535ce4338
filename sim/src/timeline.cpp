#include "timeline.h"

#include <cstdio>

namespace daqmxsim {

bool Timeline::open(const std::string &path, std::string &why)
{
    SimFile file;
    if (!path.empty()) {
        static const char kHeader[] = "task,start,end,scans,status\n";
        if (!file.open(path, SimFile::Mode::Replace)) {
            why = "the file cannot be opened for writing: " + file.reason();
            return false;
        }
        if (!file.write(kHeader, sizeof kHeader - 1)) {
            why = "the file cannot be written: " + file.reason();
            return false;
        }
    }
    file_ = std::move(file);
    path_ = path;
    return true;
}

bool Timeline::row(std::uint64_t task, double start, double end, std::uint64_t scans, std::int32_t status,
                   std::string &why)
{
    if (!file_.is_open())
        return true;
    char text[160];
    const int n = std::snprintf(text, sizeof text, "%llu,%.6f,%.6f,%llu,%ld\n", static_cast<unsigned long long>(task),
                                start, end, static_cast<unsigned long long>(scans), static_cast<long>(status));
    if (n > 0 && static_cast<std::size_t>(n) < sizeof text && file_.write(text, static_cast<std::size_t>(n)))
        return true;
    why = "the timeline file \"" + path_ + "\" cannot be written: " + file_.reason();
    file_.close();
    return false;
}

}  // namespace daqmxsim
