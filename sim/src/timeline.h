// The timeline: one CSV row per sample-clock generation when it ends,
// however it ends, so that a user sees the dead time between generations:
//   task,start,end,scans,status
// task is the trace's #N, start and end are seconds on the simulator's
// clock (unscaled, from its first call), scans are per channel. Each row is
// flushed as it is written.
#ifndef DAQMXSIM_TIMELINE_H
#define DAQMXSIM_TIMELINE_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace daqmxsim {

class Timeline {
public:
    // Starts a new timeline at `path` (truncated, header written); "" turns
    // it off. False, with the old file kept, when it cannot be opened.
    bool open(const std::string &path);
    bool enabled() const { return file_ != nullptr; }
    void row(std::uint64_t task, double start, double end, std::uint64_t scans, std::int32_t status);

private:
    std::FILE *file_ = nullptr;  // never closed at exit: rows are flushed as written
};

}  // namespace daqmxsim

#endif
