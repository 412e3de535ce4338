/*
 * Grows and frees the tasks' buffers, adjusting the pool's byte counts with each change.
 */
#include "sample_buffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace daqmxsim {

void BufferPool::reserve(SampleBuffer &buffer, std::size_t needed, std::size_t keep, std::size_t limit)
{
    if (buffer.capacity_ >= needed)
        return;
    // Doubles up to the limit, but gives at least what is needed: capacity 100, needed 150 and
    // limit 1000 make 200.
    std::size_t size = std::max(needed, std::min(limit, buffer.capacity_ * 2));
    if (size > std::numeric_limits<std::size_t>::max() / sizeof(double))
        throw std::bad_alloc();
    // Default-initialised: no page is touched before a sample is written.
    std::unique_ptr<double[]> data(new double[size]);
    if (keep > 0)
        std::memcpy(data.get(), buffer.data_.get(), keep * sizeof(double));
    // The counts change only after the allocation, so a throw leaves buffer and accounts intact.
    bytes_held_ -= buffer.capacity_ * sizeof(double);
    buffer.data_ = std::move(data);
    buffer.capacity_ = size;
    bytes_allocated_ += size * sizeof(double);
    bytes_held_ += size * sizeof(double);
}

void BufferPool::give_back(SampleBuffer &buffer)
{
    bytes_held_ -= buffer.capacity_ * sizeof(double);
    buffer = SampleBuffer();
}

}  // namespace daqmxsim
