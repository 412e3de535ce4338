// A mutex and its scoped lock, straight on the system's primitive (an SRW
// lock on Windows, a pthread mutex elsewhere). Not std::mutex: in the
// Windows DLL that one goes through the threading runtime linked into it,
// which keeps data for every thread that uses it and never releases that
// data when the DLL unloads.
//
// Constant-initialised and trivially destructible: a Mutex may be a static,
// at namespace scope or in a function, with no guard and nothing run at load
// or unload. Neither system object holds anything while it is unlocked, so
// it needs no destruction. Not recursive.
#ifndef AOQUAD_MUTEX_H
#define AOQUAD_MUTEX_H

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace aoquad {

class CondVar;

class Mutex {
public:
    constexpr Mutex() noexcept = default;
    Mutex(const Mutex &) = delete;
    Mutex &operator=(const Mutex &) = delete;

    void lock() noexcept;
    void unlock() noexcept;

private:
    friend class CondVar;
#if defined(_WIN32)
    SRWLOCK lock_ = SRWLOCK_INIT;
#else
    pthread_mutex_t lock_ = PTHREAD_MUTEX_INITIALIZER;
#endif
};

#if defined(_WIN32)
inline void Mutex::lock() noexcept { AcquireSRWLockExclusive(&lock_); }
inline void Mutex::unlock() noexcept { ReleaseSRWLockExclusive(&lock_); }
#else
// Locking a valid, unlocked, non-recursive mutex cannot fail.
inline void Mutex::lock() noexcept { pthread_mutex_lock(&lock_); }
inline void Mutex::unlock() noexcept { pthread_mutex_unlock(&lock_); }
#endif

// Holds a Mutex for its scope.
class ScopedLock {
public:
    explicit ScopedLock(Mutex &mutex) noexcept : mutex_(mutex) { mutex_.lock(); }
    ~ScopedLock() { mutex_.unlock(); }
    ScopedLock(const ScopedLock &) = delete;
    ScopedLock &operator=(const ScopedLock &) = delete;

    Mutex &mutex() const noexcept { return mutex_; }

private:
    Mutex &mutex_;
};

}  // namespace aoquad

#endif
