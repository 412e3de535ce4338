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
#include <mutex>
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

// What an append wrote: all of it, or the scans before a file failed (the
// capture is off then) or before the next would pass the capture's limit.
struct Appended {
    bool ok = true;
    bool over_limit = false;
    std::uint64_t scans = 0;
    std::string why;  // quoting the file, or naming the limit
};

// The capture has a lock of its own, which every call takes, so that a
// generation's thread can write a piece of its capture without holding the
// simulator's: it takes hold() before it lets the simulator's lock go (the
// simulator's lock is always taken first), then calls append_held. Another
// append waits for that piece, and so comes after it in the file.
class WavCapture {
public:
    // Starts a new capture at `path` (truncated); "" turns capture off.
    // False, with capture off and what went wrong in `why`, when the file
    // cannot be opened or its header written.
    bool start(const std::string &path, std::string &why);
    bool active();
    // The most bytes of samples its files may hold together; 0 for no limit.
    void set_limit(std::uint64_t bytes);
    Appended append(double rate, std::uint64_t scans, const CaptureSource &source);

    std::unique_lock<std::mutex> hold() { return std::unique_lock<std::mutex>(mutex_); }
    // Held across a fork (after the simulator's lock), so that the child's
    // copy is not left locked by a thread it has not got.
    void lock_for_fork() { mutex_.lock(); }
    void unlock_after_fork() { mutex_.unlock(); }
    Appended append_held(double rate, std::uint64_t scans, const CaptureSource &source);

    static std::string numbered(const std::string &path, unsigned number);

private:
    bool open_next(double rate, std::size_t channels);
    bool write_sizes();
    Appended give_up(const char *what, std::uint64_t scans);

    std::mutex mutex_;
    std::string path_;
    unsigned number_ = 0;  // of the file open now, from 1
    SimFile file_;
    double rate_ = 0;      // of the file open now; 0 before its first generation
    std::size_t channels_ = 4;
    std::uint64_t frames_ = 0;
    std::uint64_t limit_ = std::uint64_t{16} << 30;
    std::uint64_t bytes_ = 0;  // of samples in all the files since the start
};

}  // namespace daqmxsim

#endif
