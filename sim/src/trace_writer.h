// The trace file. Every line is written whole at once, so that the trace
// survives a crash of the host; callers serialise through the simulator's
// lock, so lines from all threads stand in the order of events.
#ifndef DAQMXSIM_TRACE_WRITER_H
#define DAQMXSIM_TRACE_WRITER_H

#include "line_file.h"

#include <string>

namespace daqmxsim {

class TraceWriter {
public:
    // Appends to `path` from now on; false (and the old file kept) when it
    // cannot be opened, with what went wrong in `why`. "" turns the trace off.
    bool open(const std::string &path, std::string &why);
    bool enabled() const { return file_.enabled(); }
    // False when the file cannot take the line: the trace is off then, and
    // `why` says what went wrong, quoting the file.
    bool write(const std::string &line, std::string &why);

private:
    LineFile file_{"trace"};
};

}  // namespace daqmxsim

#endif
