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

void sleepSeconds(double seconds) noexcept
{
    if (!(seconds > 0))
        return;
#if defined(_WIN32)
    const double ms = seconds * 1e3;
    Sleep(ms < 1.0 ? 1u : ms > 4e9 ? 4000000000u : static_cast<DWORD>(ms));
#else
    timespec pause{};
    pause.tv_sec = static_cast<time_t>(seconds);
    pause.tv_nsec = static_cast<long>((seconds - static_cast<double>(pause.tv_sec)) * 1e9);
    // Woken early by a signal: the rest of the pause.
    while (nanosleep(&pause, &pause) != 0) {
    }
#endif
}

}  // namespace aoquad
