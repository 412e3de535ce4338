#include "handle_number.h"

#include <atomic>
#include <initializer_list>

#if defined(_WIN32)
#include <windows.h>
#else
#include <time.h>
#include <unistd.h>
#endif

namespace aoquad::host {
namespace {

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

}  // namespace

std::uint64_t nextHandleNumber() noexcept
{
    static std::atomic<std::uint64_t> counter{0};
    const std::uint64_t count = counter.fetch_add(1, std::memory_order_relaxed) + 1;
    return (numberBase() + count) & kNumberMask;
}

std::uint64_t openOrder(std::uint64_t number) noexcept
{
    return (number - numberBase()) & kNumberMask;
}

}  // namespace aoquad::host
