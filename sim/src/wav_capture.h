// WAV capture of what the outputs generate under the sample clock: every
// channel of the task, in the task's order, as 64-bit IEEE float (format
// 3, bit exact), at the generation's rate rounded to whole hertz. A file
// gets a valid header (no frames yet; four channels until the first
// generation tells) as soon as it is opened, and the header is rewritten
// after every generation, so the file is valid whenever no generation is
// being appended, even if the host then dies. A generation at another rate
// or of another channel count, or one that would take the file past the
// 4 GiB limit of WAV, continues in a new file whose name gets a number:
// cap.wav, cap-2.wav, cap-3.wav, ...
#ifndef DAQMXSIM_WAV_CAPTURE_H
#define DAQMXSIM_WAV_CAPTURE_H

#include "sim_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace daqmxsim {

// Scans of a generation: scan i is row (first + i) % rows of `buffer`, which
// holds one value per task channel, `channels` of them.
struct CaptureSource {
    const double *buffer;
    std::uint64_t rows;
    std::uint64_t first;
    std::size_t channels;
};

class WavCapture {
public:
    // Starts a new capture at `path` (truncated); "" turns capture off.
    // False, with capture off and what went wrong in `why`, when the file
    // cannot be opened or its header written.
    bool start(const std::string &path, std::string &why);
    bool active() const { return file_.is_open(); }
    // False when a file cannot be opened or written: capture is off then,
    // and `why` says what went wrong, quoting the file.
    bool append(double rate, std::uint64_t scans, const CaptureSource &source, std::string &why);

    static std::string numbered(const std::string &path, unsigned number);

private:
    bool open_next(double rate, std::size_t channels);
    bool write_sizes();
    bool give_up(const char *what, std::string &why);

    std::string path_;
    unsigned number_ = 0;  // of the file open now, from 1
    SimFile file_;
    double rate_ = 0;      // of the file open now; 0 before its first generation
    std::size_t channels_ = 4;
    std::uint64_t frames_ = 0;
};

}  // namespace daqmxsim

#endif
