// WAV capture of what the outputs generate under the sample clock: four
// channels of 64-bit IEEE float (format 3, bit exact), at the generation's
// rate rounded to whole hertz. The header is rewritten and the file flushed
// after every generation, so the file is valid whenever a generation has
// ended, even if the host then dies. A generation at another rate, or one
// that would take the file past the 4 GiB limit of WAV, continues in a new
// file whose name gets a number: cap.wav, cap-2.wav, cap-3.wav, ...
#ifndef DAQMXSIM_WAV_CAPTURE_H
#define DAQMXSIM_WAV_CAPTURE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace daqmxsim {

// Scans of a generation: scan i is row (first + i) % rows of `buffer`, which
// holds one value per task channel; outputs outside the task hold `levels`.
struct CaptureSource {
    const double *buffer;
    std::uint64_t rows;
    std::uint64_t first;
    const int *outputs;     // the output of each task channel
    std::size_t channels;   // ... of which there are this many
    const double *levels;   // the four outputs' levels before the generation
};

class WavCapture {
public:
    // Starts a new capture at `path` (truncated); "" turns capture off.
    // False, with capture off, when the file cannot be opened.
    bool start(const std::string &path);
    bool active() const { return file_ != nullptr; }
    void append(double rate, std::uint64_t scans, const CaptureSource &source);

    static std::string numbered(const std::string &path, unsigned number);

private:
    bool open_next();
    bool write_sizes();
    void give_up(const char *what);

    std::string path_;
    unsigned number_ = 0;  // of the file open now, from 1
    std::FILE *file_ = nullptr;
    double rate_ = 0;      // of the file open now; 0 before its first generation
    std::uint64_t frames_ = 0;
};

}  // namespace daqmxsim

#endif
