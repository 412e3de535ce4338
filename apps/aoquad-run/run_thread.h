/* A thread, a lock and a condition variable for aoquad-run, on the
 * system's own: pthreads, or the Windows API (no DLL beyond the system's). */
#ifndef AOQUAD_RUN_RUN_THREAD_H
#define AOQUAD_RUN_RUN_THREAD_H

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

typedef struct RunThread {
#if defined(_WIN32)
    HANDLE handle;
#else
    pthread_t thread;
#endif
    void (*function)(void *);
    void *argument;
} RunThread;

typedef struct RunLock {
#if defined(_WIN32)
    SRWLOCK lock;
    CONDITION_VARIABLE changed;
#else
    pthread_mutex_t lock;
    pthread_cond_t changed;
#endif
} RunLock;

/* Runs function(argument) on a new thread; 0, or -1 when refused. */
int startThread(RunThread *thread, void (*function)(void *), void *argument);
void joinThread(RunThread *thread);

/* A lock with one condition variable: 0, or -1 when refused. */
int initLock(RunLock *lock);
void destroyLock(RunLock *lock);
void takeLock(RunLock *lock);
void releaseLock(RunLock *lock);

/* Waits, the lock held, until notified or `seconds` have passed (or
 * spuriously): callers wait in a loop on their condition. */
void waitChange(RunLock *lock, double seconds);
void notifyChange(RunLock *lock);

#endif
