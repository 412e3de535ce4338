// Sample memory of the output buffers. A block of the library's largest
// playback is 64 MB; fresh memory of that size costs page faults on every
// touch, so the module keeps one spare allocation that tasks take over and
// give back, and grows it only when a larger one is needed.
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

class BufferPool {
public:
    // Makes room for `needed` values in `buffer`, keeping its first `keep`
    // values. Grows towards `limit` values at once, so that a buffer filled
    // by several writes is not copied each time. Throws std::bad_alloc.
    void reserve(SampleBuffer &buffer, std::size_t needed, std::size_t keep, std::size_t limit);
    // Takes over a task's buffer when the task goes away.
    void give_back(SampleBuffer &buffer);
    unsigned long long bytes_allocated() const { return bytes_allocated_; }

private:
    SampleBuffer spare_;
    unsigned long long bytes_allocated_ = 0;
};

}  // namespace daqmxsim

#endif
