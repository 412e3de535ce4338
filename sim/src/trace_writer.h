// The trace file. Every line is written whole and flushed at once, so that
// the trace survives a crash of the host; callers serialise through the
// simulator's lock, so lines from all threads stand in the order of events.
#ifndef DAQMXSIM_TRACE_WRITER_H
#define DAQMXSIM_TRACE_WRITER_H

#include <cstdio>
#include <string>

namespace daqmxsim {

class TraceWriter {
public:
    // Appends to `path` from now on; false (and the old file kept) when it
    // cannot be opened. An empty path turns the trace off.
    bool open(const std::string &path);
    bool enabled() const { return file_ != nullptr; }
    void write(const std::string &line);

private:
    std::FILE *file_ = nullptr;  // never closed at exit: lines are flushed as written
};

}  // namespace daqmxsim

#endif
