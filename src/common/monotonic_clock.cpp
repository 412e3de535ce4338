#include "common/monotonic_clock.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <time.h>
#endif

namespace aoquad {

double monotonicSeconds() noexcept
{
#if defined(_WIN32)
    // Both calls always succeed on Windows XP and later. Whole seconds and
    // the remainder apart, so that a large count keeps its resolution.
    LARGE_INTEGER frequency;
    LARGE_INTEGER count;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&count);
    const long long whole = count.QuadPart / frequency.QuadPart;
    const long long rest = count.QuadPart % frequency.QuadPart;
    return static_cast<double>(whole) +
           static_cast<double>(rest) / static_cast<double>(frequency.QuadPart);
#else
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
#endif
}

}  // namespace aoquad
