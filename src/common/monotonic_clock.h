// Seconds on the system's monotonic clock, from an arbitrary start, with
// better than a microsecond's resolution: for intervals and deadlines only.
// Not std::chrono: it is compiled with exception tables, which bring the
// exception runtime into the Windows DLL.
#ifndef AOQUAD_MONOTONIC_CLOCK_H
#define AOQUAD_MONOTONIC_CLOCK_H

namespace aoquad {

double monotonicSeconds() noexcept;

// Suspends the calling thread for about `seconds` (at least a millisecond
// on Windows).
void sleepSeconds(double seconds) noexcept;

}  // namespace aoquad

#endif
