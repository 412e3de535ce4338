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
    if (buffer.capacity_ == 0 && spare_.capacity_ >= needed) {
        std::swap(buffer, spare_);
        return;
    }
    // The spare is too small to serve anyone who needs this much.
    spare_ = SampleBuffer();
    std::size_t size = std::max(needed, std::min(limit, buffer.capacity_ * 2));
    if (size > std::numeric_limits<std::size_t>::max() / sizeof(double))
        throw std::bad_alloc();
    // Default-initialised: no page is touched before a sample is written.
    std::unique_ptr<double[]> data(new double[size]);
    if (keep > 0)
        std::memcpy(data.get(), buffer.data_.get(), keep * sizeof(double));
    buffer.data_ = std::move(data);
    buffer.capacity_ = size;
    bytes_allocated_ += size * sizeof(double);
}

void BufferPool::give_back(SampleBuffer &buffer)
{
    if (buffer.capacity_ > spare_.capacity_)
        std::swap(buffer, spare_);
    buffer = SampleBuffer();
}

}  // namespace daqmxsim
