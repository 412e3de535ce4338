// A condition variable over Mutex, on the system's own (a
// CONDITION_VARIABLE on Windows, a pthread condition elsewhere, timed on the
// monotonic clock so that setting the wall clock moves no timeout; glibc
// 2.30 or later).
// Constant-initialised and trivially destructible, like Mutex: destroy it
// only when no thread waits on it.
//
// Waits may return spuriously: callers wait in a loop on their condition.
#ifndef AOQUAD_COND_VAR_H
#define AOQUAD_COND_VAR_H

#include "common/mutex.h"

#if !defined(_WIN32)
#include <errno.h>
#include <time.h>
#endif

namespace aoquad {

class CondVar {
public:
    constexpr CondVar() noexcept = default;
    CondVar(const CondVar &) = delete;
    CondVar &operator=(const CondVar &) = delete;

    // Releases the lock's mutex while it waits; holds it again on return.
    void wait(ScopedLock &lock) noexcept;

    // As wait, for at most `seconds` (none when it is not above 0). True
    // when woken (or spuriously) before the time was up, false when it was.
    bool waitFor(ScopedLock &lock, double seconds) noexcept;

    void notifyOne() noexcept;
    void notifyAll() noexcept;

private:
#if defined(_WIN32)
    CONDITION_VARIABLE cond_ = CONDITION_VARIABLE_INIT;
#else
    pthread_cond_t cond_ = PTHREAD_COND_INITIALIZER;
#endif
};

#if defined(_WIN32)

inline void CondVar::wait(ScopedLock &lock) noexcept
{
    SleepConditionVariableSRW(&cond_, &lock.mutex().lock_, INFINITE, 0);
}

inline bool CondVar::waitFor(ScopedLock &lock, double seconds) noexcept
{
    // Whole milliseconds, rounded up so that the wait asked for is never
    // shorter than the caller's; INFINITE is one more than the longest
    // finite wait (49 days: a caller that waits in a loop waits on).
    DWORD ms = 0;
    if (seconds > 0) {
        const double wanted = seconds * 1000.0;
        constexpr double kMaxMs = static_cast<double>(INFINITE - 1);
        ms = wanted >= kMaxMs ? INFINITE - 1 : static_cast<DWORD>(wanted);
        if (static_cast<double>(ms) < wanted)
            ++ms;
    }
    if (SleepConditionVariableSRW(&cond_, &lock.mutex().lock_, ms, 0))
        return true;
    return GetLastError() != ERROR_TIMEOUT;
}

inline void CondVar::notifyOne() noexcept { WakeConditionVariable(&cond_); }
inline void CondVar::notifyAll() noexcept { WakeAllConditionVariable(&cond_); }

#else

// The longest wait a timeout asks for, over three years: the deadline on
// the monotonic clock (time since boot) then fits even a 32-bit time_t,
// and a caller that waits in a loop waits on.
constexpr double kLongestWaitSeconds = 1e8;

inline void CondVar::wait(ScopedLock &lock) noexcept
{
    pthread_cond_wait(&cond_, &lock.mutex().lock_);
}

inline bool CondVar::waitFor(ScopedLock &lock, double seconds) noexcept
{
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    if (seconds > 0) {
        const double wait = seconds < kLongestWaitSeconds ? seconds : kLongestWaitSeconds;
        const auto whole = static_cast<time_t>(wait);
        deadline.tv_sec += whole;
        deadline.tv_nsec += static_cast<long>((wait - static_cast<double>(whole)) * 1e9);
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
    }
    // The clock given per wait keeps the condition statically initialisable
    // (a monotonic condition attribute would need pthread_cond_init).
    return pthread_cond_clockwait(&cond_, &lock.mutex().lock_, CLOCK_MONOTONIC, &deadline) !=
           ETIMEDOUT;
}

inline void CondVar::notifyOne() noexcept { pthread_cond_signal(&cond_); }
inline void CondVar::notifyAll() noexcept { pthread_cond_broadcast(&cond_); }

#endif

}  // namespace aoquad

#endif
