// Heap objects without operator new: std::malloc, then placement new,
// owned by a unique_ptr whose deleter destroys and frees. operator new
// reports failure by throwing, and the exception runtime it pulls into the
// Windows DLL keeps data for each calling thread that unloading the DLL
// never releases. Here failure is a null pointer.
#ifndef AOQUAD_HEAP_H
#define AOQUAD_HEAP_H

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

namespace aoquad {

struct DestroyAndFree {
    template <typename T>
    void operator()(T *object) const noexcept
    {
        object->~T();
        std::free(object);
    }
};

template <typename T>
using HeapPtr = std::unique_ptr<T, DestroyAndFree>;

// A T made from `arguments` on the heap, or null when there is no memory.
template <typename T, typename... Arguments>
HeapPtr<T> makeHeap(Arguments &&...arguments) noexcept
{
    static_assert(alignof(T) <= alignof(std::max_align_t), "malloc aligns no further");
    void *memory = std::malloc(sizeof(T));
    if (memory == nullptr)
        return HeapPtr<T>();
    return HeapPtr<T>(::new (memory) T(std::forward<Arguments>(arguments)...));
}

}  // namespace aoquad

#endif
