// Sample memory of the output buffers. Each task holds its own buffer,
// which grows as writes need it and goes back to the system when the task
// is cleared: nothing outlives the task, as with the driver (a 32-bit host
// that plays large blocks has no address space to spare).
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

// Allocates the tasks' buffers and keeps the accounts of their memory.
class BufferPool {
public:
    // Makes room for `needed` values in `buffer`, keeping its first `keep`
    // values. Grows towards `limit` values at once, so that a buffer filled
    // by several writes is not copied each time. Throws std::bad_alloc.
    void reserve(SampleBuffer &buffer, std::size_t needed, std::size_t keep, std::size_t limit);
    // Frees a task's buffer when the task goes away.
    void give_back(SampleBuffer &buffer);
    // Allocated since the process started, and held by tasks now.
    unsigned long long bytes_allocated() const { return bytes_allocated_; }
    unsigned long long bytes_held() const { return bytes_held_; }

private:
    unsigned long long bytes_allocated_ = 0;
    unsigned long long bytes_held_ = 0;
};

}  // namespace daqmxsim

#endif
