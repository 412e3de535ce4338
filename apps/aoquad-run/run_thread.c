/*
 * Gives Windows and POSIX builds the same calls, so callers need no platform code. A started
 * thread finds its function and argument through the caller's RunThread. A waiter holds the lock
 * while it tests its condition, and waitChange gives the lock up during the sleep and holds it
 * again on return. One condition variable serves every condition under a lock, so notifyChange
 * wakes all waiters and each tests its own again.
 */
#if !defined(_WIN32) && !defined(_POSIX_C_SOURCE)
/* Must come before the first system header, since the headers decide from it what to declare. */
#define _POSIX_C_SOURCE 200809L /* clock_gettime, pthread_condattr_setclock */
#endif
#include "run_thread.h"

#if defined(_WIN32)
#include <process.h>
#else
#include <time.h>
#endif

#if defined(_WIN32)

/* _beginthreadex rather than CreateThread: the C runtime's per-thread data
 * is then released when the thread ends. */
static unsigned __stdcall entry(void *self)
{
    RunThread *thread = self;
    thread->function(thread->argument);
    return 0;
}

int startThread(RunThread *thread, void (*function)(void *), void *argument)
{
    /* Set before the thread exists, as entry may read them at once. The new thread gets the
       address of *thread, not a copy, so the struct must stay in place meanwhile. */
    thread->function = function;
    thread->argument = argument;
    thread->handle = (HANDLE)_beginthreadex(NULL, 0, entry, thread, 0, NULL);
    return thread->handle != NULL ? 0 : -1;
}

void joinThread(RunThread *thread)
{
    /* The handle outlives the thread until it is closed, so the wait comes first. */
    WaitForSingleObject(thread->handle, INFINITE);
    CloseHandle(thread->handle);
    thread->handle = NULL;
}

int initLock(RunLock *lock)
{
    InitializeSRWLock(&lock->lock);
    InitializeConditionVariable(&lock->changed);
    return 0;
}

void destroyLock(RunLock *lock) { (void)lock; }
void takeLock(RunLock *lock) { AcquireSRWLockExclusive(&lock->lock); }
void releaseLock(RunLock *lock) { ReleaseSRWLockExclusive(&lock->lock); }

void waitChange(RunLock *lock, double seconds)
{
    /* The cast drops the fraction and the 1 makes up for it: 0.0004 s waits 1 ms rather than 0,
       which would turn a waiting loop into a busy one. */
    const DWORD ms = seconds > 0 ? (DWORD)(seconds * 1000.0) + 1 : 0;
    SleepConditionVariableSRW(&lock->changed, &lock->lock, ms, 0);
}

void notifyChange(RunLock *lock) { WakeAllConditionVariable(&lock->changed); }

#else

static void *entry(void *self)
{
    RunThread *thread = self;
    thread->function(thread->argument);
    return NULL;
}

int startThread(RunThread *thread, void (*function)(void *), void *argument)
{
    thread->function = function;
    thread->argument = argument;
    return pthread_create(&thread->thread, NULL, entry, thread) == 0 ? 0 : -1;
}

void joinThread(RunThread *thread) { pthread_join(thread->thread, NULL); }

int initLock(RunLock *lock)
{
    if (pthread_mutex_init(&lock->lock, NULL) != 0)
        return -1;
    /* Timed on the monotonic clock: setting the wall clock moves no wait. */
    pthread_condattr_t attributes;
    int made = pthread_condattr_init(&attributes) == 0;
    if (made) {
        made = pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC) == 0 &&
               pthread_cond_init(&lock->changed, &attributes) == 0;
        pthread_condattr_destroy(&attributes);
    }
    /* Leaves nothing behind on failure, so a caller that got -1 must not call destroyLock. */
    if (!made) {
        pthread_mutex_destroy(&lock->lock);
        return -1;
    }
    return 0;
}

void destroyLock(RunLock *lock)
{
    pthread_cond_destroy(&lock->changed);
    pthread_mutex_destroy(&lock->lock);
}

void takeLock(RunLock *lock) { pthread_mutex_lock(&lock->lock); }
void releaseLock(RunLock *lock) { pthread_mutex_unlock(&lock->lock); }

void waitChange(RunLock *lock, double seconds)
{
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    /* Zero or less leaves the deadline at now: the call times out at once unless notified. */
    if (seconds > 0) {
        const time_t whole = (time_t)seconds;
        deadline.tv_sec += whole;
        deadline.tv_nsec += (long)((seconds - (double)whole) * 1e9);
    }
    /* tv_nsec must stay below one second. Both parts were, so one carry is enough: 10.5 s plus
       1.75 s gives 11 s and 1250000000 ns, then 12 s and 250000000 ns. */
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_nsec -= 1000000000L;
        ++deadline.tv_sec;
    }
    pthread_cond_timedwait(&lock->changed, &lock->lock, &deadline);
}

void notifyChange(RunLock *lock) { pthread_cond_broadcast(&lock->changed); }

#endif
