#include "registry.h"

#include "outputs.h"

#include "common/module_pin.h"
#include "common/mutex.h"
#include "common/pod_array.h"

#include <atomic>
#include <initializer_list>

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <time.h>
#include <unistd.h>
#endif

namespace aoquad::host {
namespace {

// Handle values: the number in the upper bits, so that a handle is never a
// small integer that a careless host could forge by accident, nor 0.
constexpr std::uintptr_t kHandleTag = 0xA;
// The numbers that fit above the tag: 28 bits in a 32-bit process.
constexpr std::uint64_t kNumberMask = static_cast<std::uint64_t>(UINTPTR_MAX >> 4);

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

std::uint64_t mixBits(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15u;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    return x ^ (x >> 31);
}

// Differs from load to load with high probability: the clocks at the first
// open, the process and where this load of the library was mapped. A
// library unloaded and loaded again, or two copies of it in one process,
// then give handles (and task names) that do not meet.
std::uint64_t loadSeed()
{
    static const char here = 0;
    std::uint64_t seed = mixBits(reinterpret_cast<std::uintptr_t>(&here));
#if defined(_WIN32)
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    FILETIME wall;
    GetSystemTimeAsFileTime(&wall);
    seed = mixBits(seed ^ static_cast<std::uint64_t>(count.QuadPart));
    seed = mixBits(seed ^ ((static_cast<std::uint64_t>(wall.dwHighDateTime) << 32) | wall.dwLowDateTime));
    seed = mixBits(seed ^ GetCurrentProcessId());
#else
    for (const clockid_t clock : {CLOCK_REALTIME, CLOCK_MONOTONIC}) {
        timespec now{};
        clock_gettime(clock, &now);
        seed = mixBits(seed ^ (static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
                               static_cast<std::uint64_t>(now.tv_nsec)));
    }
    seed = mixBits(seed ^ static_cast<std::uint64_t>(getpid()));
#endif
    return seed;
}

// Where this load's numbers start; fixed at the first call. Never 0, which
// marks it unset.
std::uint64_t numberBase()
{
    static std::atomic<std::uint64_t> base{0};
    std::uint64_t current = base.load(std::memory_order_acquire);
    if (current != 0)
        return current;
    std::uint64_t seed = loadSeed() & kNumberMask;
    if (seed == 0)
        seed = 1;
    // The first caller's seed wins.
    return base.compare_exchange_strong(current, seed, std::memory_order_acq_rel) ? seed
                                                                                    : current;
}

// The place of a number in the order of the opens.
std::uint64_t ordinal(std::uint64_t number) { return (number - numberBase()) & kNumberMask; }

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
void prepareProcess()
{
    pinThisModule();
#if !defined(_WIN32)
    static pthread_once_t once = PTHREAD_ONCE_INIT;
    pthread_once(&once, registerForkHandlers);
#endif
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

std::uint64_t nextHandleNumber() noexcept
{
    static std::atomic<std::uint64_t> counter{0};
    const std::uint64_t count = counter.fetch_add(1, std::memory_order_relaxed) + 1;
    return (numberBase() + count) & kNumberMask;
}

aoquad_outputs *registerOutputs(HeapPtr<Outputs> outputs) noexcept
{
    prepareProcess();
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
    // The latest number: two opens may register out of their order.
    ScopedLock lock(registryLock);
    if (live == nullptr)
        return OutputsRef();
    Outputs *newest = *live->begin();
    for (Outputs *entry : *live)
        if (ordinal(entry->number()) > ordinal(newest->number()))
            newest = entry;
    return referTo(newest);
}

}  // namespace aoquad::host
