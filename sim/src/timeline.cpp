#include "timeline.h"

namespace daqmxsim {

bool Timeline::open(const std::string &path)
{
    std::FILE *file = nullptr;
    if (!path.empty()) {
        file = std::fopen(path.c_str(), "wb");
        if (!file)
            return false;
        std::fputs("task,start,end,scans,status\n", file);
        std::fflush(file);
    }
    if (file_)
        std::fclose(file_);
    file_ = file;
    return true;
}

void Timeline::row(std::uint64_t task, double start, double end, std::uint64_t scans, std::int32_t status)
{
    if (!file_)
        return;
    std::fprintf(file_, "%llu,%.6f,%.6f,%llu,%ld\n", static_cast<unsigned long long>(task), start, end,
                 static_cast<unsigned long long>(scans), static_cast<long>(status));
    std::fflush(file_);
}

}  // namespace daqmxsim
