#include "registry.h"

#include "outputs.h"

#include "common/mutex.h"
#include "common/pod_array.h"

#include <atomic>

namespace aoquad::host {
namespace {

// Handle values: the number in the upper bits, so that a handle is never a
// small integer that a careless host could forge by accident, nor 0.
constexpr std::uintptr_t kHandleTag = 0xA;

// Constant-initialised and trivially destructible: nothing runs at load or
// unload, and a host's thread may still call in while the process exits.
// The list is made at the first open and freed when the last handle
// closes, so that a host that closes what it opened leaves nothing behind
// when it unloads the library.
Mutex registryLock;
PodArray<Outputs *> *live = nullptr;  // our references, oldest first

std::uintptr_t toValue(std::uint64_t number)
{
    return static_cast<std::uintptr_t>(number << 4) | kHandleTag;
}

bool toNumber(const aoquad_outputs *handle, std::uint64_t &number)
{
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    if ((value & 0xF) != kHandleTag)
        return false;
    number = static_cast<std::uint64_t>(value >> 4);
    return true;
}

// The place of `handle` in the list, or -1; under the lock.
long find(const aoquad_outputs *handle)
{
    std::uint64_t number = 0;
    if (live == nullptr || !toNumber(handle, number))
        return -1;
    for (std::size_t i = 0; i < live->size(); ++i)
        if ((*live)[i]->number() == number)
            return static_cast<long>(i);
    return -1;
}

OutputsRef referTo(Outputs *outputs)
{
    outputs->retain();
    return OutputsRef(outputs);
}

}  // namespace

OutputsRef &OutputsRef::operator=(OutputsRef &&other) noexcept
{
    if (this != &other) {
        reset();
        outputs_ = other.outputs_;
        other.outputs_ = nullptr;
    }
    return *this;
}

void OutputsRef::reset() noexcept
{
    if (outputs_ != nullptr && outputs_->release())
        DestroyAndFree()(outputs_);
    outputs_ = nullptr;
}

std::uint64_t nextHandleNumber() noexcept
{
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

aoquad_outputs *registerOutputs(HeapPtr<Outputs> outputs) noexcept
{
    ScopedLock lock(registryLock);
    if (live == nullptr) {
        live = makeHeap<PodArray<Outputs *>>().release();
        if (live == nullptr)
            return nullptr;
    }
    Outputs *const entry = outputs.get();
    if (!live->push(entry))
        return nullptr;
    outputs.release();  // the registry's reference now
    return reinterpret_cast<aoquad_outputs *>(toValue(entry->number()));
}

OutputsRef findOutputs(const aoquad_outputs *handle) noexcept
{
    ScopedLock lock(registryLock);
    const long at = find(handle);
    return at >= 0 ? referTo((*live)[static_cast<std::size_t>(at)]) : OutputsRef();
}

OutputsRef unregisterOutputs(const aoquad_outputs *handle) noexcept
{
    ScopedLock lock(registryLock);
    const long at = find(handle);
    if (at < 0)
        return OutputsRef();
    OutputsRef outputs((*live)[static_cast<std::size_t>(at)]);
    live->removeAt(static_cast<std::size_t>(at));
    if (live->empty()) {
        DestroyAndFree()(live);
        live = nullptr;
    }
    return outputs;
}

OutputsRef newestOutputs() noexcept
{
    // The highest number: two opens may register out of their order.
    ScopedLock lock(registryLock);
    if (live == nullptr)
        return OutputsRef();
    Outputs *newest = *live->begin();
    for (Outputs *entry : *live)
        if (entry->number() > newest->number())
            newest = entry;
    return referTo(newest);
}

}  // namespace aoquad::host
