// A growable array of plain values over malloc and realloc, for lists that
// have no fixed bound (a registry of live handles). Growing reports failure
// as false and leaves the array as it was; std::vector would throw.
#ifndef AOQUAD_POD_ARRAY_H
#define AOQUAD_POD_ARRAY_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace aoquad {

template <typename T>
class PodArray {
    static_assert(std::is_trivially_copyable_v<T>, "values are moved with memcpy and realloc");

public:
    constexpr PodArray() noexcept = default;
    ~PodArray() { std::free(items_); }
    PodArray(const PodArray &) = delete;
    PodArray &operator=(const PodArray &) = delete;

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    T *begin() noexcept { return items_; }
    T *end() noexcept { return items_ + size_; }
    const T *begin() const noexcept { return items_; }
    const T *end() const noexcept { return items_ + size_; }
    T &operator[](std::size_t i) noexcept { return items_[i]; }
    const T &operator[](std::size_t i) const noexcept { return items_[i]; }

    // Room for `count` values in all; false when there is not enough memory.
    bool reserve(std::size_t count) noexcept
    {
        if (count <= capacity_)
            return true;
        if (count > SIZE_MAX / sizeof(T))
            return false;
        void *grown = std::realloc(items_, count * sizeof(T));
        if (grown == nullptr)
            return false;
        items_ = static_cast<T *>(grown);
        capacity_ = count;
        return true;
    }

    // Appends `value` (which may be one of the array's own); false, and
    // nothing added, when there is no memory.
    bool push(const T &value) noexcept
    {
        const T copy = value;  // growing may move the array's values away
        if (size_ == capacity_) {
            const std::size_t doubled = capacity_ > SIZE_MAX / 2 ? SIZE_MAX : capacity_ * 2;
            if (!reserve(capacity_ < 8 ? 8 : doubled))
                return false;
        }
        items_[size_++] = copy;
        return true;
    }

    // Removes the value at `i` (below size()), keeping the others in their
    // order.
    void removeAt(std::size_t i) noexcept
    {
        std::memmove(items_ + i, items_ + i + 1, (size_ - i - 1) * sizeof(T));
        --size_;
    }

    void clear() noexcept { size_ = 0; }

private:
    T *items_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace aoquad

#endif
