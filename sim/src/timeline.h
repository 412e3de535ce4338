// The timeline: one CSV row per sample-clock generation when it ends,
// however it ends, so that a user sees the dead time between generations:
//   task,start,end,scans,status,channels
// task is the trace's #N, start and end are seconds on the simulator's
// clock (unscaled, from its first call), scans are per channel, channels
// the task's. Each row is written to the file as it comes.
#ifndef DAQMXSIM_TIMELINE_H
#define DAQMXSIM_TIMELINE_H

#include "line_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace daqmxsim {

class Timeline {
public:
    // Starts a new timeline at `path` (truncated, header written); "" turns
    // it off. False, with the old file kept and what went wrong in `why`,
    // when it cannot be opened or written.
    bool open(const std::string &path, std::string &why);
    bool enabled() const { return file_.enabled(); }
    // False when the file cannot take the row: the timeline is off then,
    // and `why` says what went wrong, quoting the file.
    bool row(std::uint64_t task, double start, double end, std::uint64_t scans, std::int32_t status,
             std::size_t channels, std::string &why);

private:
    LineFile file_{"timeline"};
};

}  // namespace daqmxsim

#endif
