// A text file of whole lines (the trace, the timeline): each line goes to
// the file in one write as it comes, so that it survives a crash of the
// host. Once a line cannot be written the file is off, and the reason
// quotes it.
#ifndef DAQMXSIM_LINE_FILE_H
#define DAQMXSIM_LINE_FILE_H

#include "sim_file.h"

#include <cstddef>
#include <string>

namespace daqmxsim {

class LineFile {
public:
    // `kind` names the file in a write failure: "the trace file ...".
    explicit LineFile(const char *kind) : kind_(kind) {}

    // Writes to `path` from now on, in `mode`, starting a replaced file with
    // `header` (or nothing when it is null); "" turns the file off. False,
    // with the old file kept and what went wrong in `why`, when it cannot
    // be opened or its header written.
    bool open(const std::string &path, SimFile::Mode mode, const char *header, std::string &why);
    bool enabled() const { return file_.is_open(); }
    // Writes `size` bytes of `text`, one or more whole lines; true when the
    // file is off. False when it cannot take them: the file is off then.
    bool write(const char *text, std::size_t size, std::string &why);

private:
    const char *kind_;
    SimFile file_;  // never closed at exit: lines are written as they come
    std::string path_;
};

}  // namespace daqmxsim

#endif
