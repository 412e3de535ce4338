// The playback's worker: a thread of the platform's own, so that failing to
// make one is a status to report, not an exception.
#ifndef AOQUAD_HOST_WORKER_THREAD_H
#define AOQUAD_HOST_WORKER_THREAD_H

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace aoquad::host {

class WorkerThread {
public:
    WorkerThread() = default;
    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;
    ~WorkerThread() { join(); }

    // Runs `run(argument)` on a new thread; false when none can be made.
    // Nothing may run yet.
    bool start(void (*run)(void *), void *argument);
    // Waits for the thread to end, if there is one.
    void join();

private:
    void (*run_)(void *) = nullptr;
    void *argument_ = nullptr;
#if defined(_WIN32)
    HANDLE thread_ = nullptr;
    static DWORD WINAPI entry(LPVOID self);
#else
    pthread_t thread_{};
    bool started_ = false;
    static void *entry(void *self);
#endif
};

}  // namespace aoquad::host

#endif
