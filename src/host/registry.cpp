#include "registry.h"

#include "outputs.h"

#include "common/module_pin.h"
#include "common/mutex.h"
#include "common/pod_array.h"

#if !defined(_WIN32)
#include <pthread.h>
#endif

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
#if !defined(_WIN32)
// In a forked child, the parent's outputs: never used, never freed (their
// locks and threads stayed in the parent), only kept reachable.
PodArray<Outputs *> *forsaken = nullptr;
#endif

#if !defined(_WIN32)
// The fork handlers keep the registry whole across a fork: the forking
// thread holds the lock while the process is copied. They touch no lock of
// the outputs themselves.
void lockBeforeFork() { registryLock.lock(); }
void unlockInParent() { registryLock.unlock(); }
// The child has none of the parent's threads: its outputs are not the
// child's, and their handles are refused from now on.
void forsakeInChild()
{
    if (live != nullptr) {
        if (forsaken == nullptr) {
            forsaken = live;
        } else {
            for (Outputs *entry : *live)
                forsaken->push(entry);  // on no memory, lost: it was never to be freed
            DestroyAndFree()(live);
        }
        live = nullptr;
    }
    registryLock.unlock();
}

void registerForkHandlers() { pthread_atfork(lockBeforeFork, unlockInParent, forsakeInChild); }
#endif

// What the first open does once for the process, outside the registry's
// lock (the C library holds a lock of its own while it runs fork handlers,
// which take ours): pin the library, since a playback's worker runs in it
// and a host may unload it at any time, and register the fork handlers.
// False when the system refused the pin: no outputs may be opened then.
bool prepareProcess()
{
    if (!pinThisModule())
        return false;
#if !defined(_WIN32)
    static pthread_once_t once = PTHREAD_ONCE_INIT;
    pthread_once(&once, registerForkHandlers);
#endif
    return true;
}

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

aoquad_outputs *registerOutputs(HeapPtr<Outputs> outputs, Outcome &out) noexcept
{
    if (!prepareProcess()) {
        out.own(AOQUAD_ERROR_OUT_OF_MEMORY,
                "Keeping the library loaded for its playback threads: the system refused to pin "
                "it, so no outputs can be opened");
        return nullptr;
    }
    ScopedLock lock(registryLock);
    if (live == nullptr)
        live = makeHeap<PodArray<Outputs *>>().release();
    Outputs *const entry = outputs.get();
    if (live == nullptr || !live->push(entry)) {
        out.own(AOQUAD_ERROR_OUT_OF_MEMORY, "Allocating the handle");
        return nullptr;
    }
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
    // The latest number: two opens may register out of their order.
    ScopedLock lock(registryLock);
    if (live == nullptr)
        return OutputsRef();
    Outputs *newest = *live->begin();
    for (Outputs *entry : *live)
        if (openOrder(entry->number()) > openOrder(newest->number()))
            newest = entry;
    return referTo(newest);
}

void visitOtherOutputs(const Outputs *except, void (*visit)(Outputs &outputs, void *context),
                       void *context) noexcept
{
    PodArray<Outputs *> others;
    {
        ScopedLock lock(registryLock);
        if (live == nullptr)
            return;
        for (Outputs *entry : *live) {
            if (entry == except || !others.push(entry))
                continue;
            entry->retain();
        }
    }
    for (Outputs *entry : others) {
        const OutputsRef held(entry);  // gives the reference up after the visit
        visit(*entry, context);
    }
}

}  // namespace aoquad::host
