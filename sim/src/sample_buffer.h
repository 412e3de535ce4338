// Sample memory of the output buffers. Each task holds its own buffer,
// which grows as writes need it. When the task is cleared, a buffer of at
// most kSpareBytesMax stays as the one spare that the next task takes
// over: the blocks of ordinary playbacks reuse warm memory instead of
// paying a page fault per page again, while a large buffer goes back to
// the system at once (a 32-bit host that plays large blocks has no
// address space to spare).
#ifndef DAQMXSIM_SAMPLE_BUFFER_H
#define DAQMXSIM_SAMPLE_BUFFER_H

#include <cstddef>
#include <memory>

namespace daqmxsim {

class SampleBuffer {
public:
    double *data() { return data_.get(); }
    const double *data() const { return data_.get(); }
    std::size_t capacity() const { return capacity_; }

private:
    friend class BufferPool;
    std::unique_ptr<double[]> data_;
    std::size_t capacity_ = 0;  // values
};

// Holds the console player's block of 2,000,000 scans of four channels
// (64,000,000 bytes) with room to spare.
constexpr std::size_t kSpareBytesMax = std::size_t{64} << 20;

// Allocates the tasks' buffers, keeps the spare and the accounts of their
// memory.
class BufferPool {
public:
    // Makes room for `needed` values in `buffer`, keeping its first `keep`
    // values. An empty buffer takes over the spare if it is large enough;
    // otherwise the spare is freed first, and the buffer grows towards
    // `limit` values at once, so that a buffer filled by several writes is
    // not copied each time. Throws std::bad_alloc.
    void reserve(SampleBuffer &buffer, std::size_t needed, std::size_t keep, std::size_t limit);
    // Takes a task's buffer when the task goes away: the larger of it and
    // the spare stays as the spare if it is within kSpareBytesMax, the
    // other is freed.
    void give_back(SampleBuffer &buffer);
    // Frees the spare (a reset of the simulator).
    void drop_spare();
    // Allocated since the process started, and held now by the tasks and
    // the spare.
    unsigned long long bytes_allocated() const { return bytes_allocated_; }
    unsigned long long bytes_held() const { return bytes_held_; }

private:
    void release(SampleBuffer &buffer);

    SampleBuffer spare_;
    unsigned long long bytes_allocated_ = 0;
    unsigned long long bytes_held_ = 0;
};

}  // namespace daqmxsim

#endif
