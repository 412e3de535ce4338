/*
 * Runs one function on a native Windows or POSIX thread: start stores the function and argument in
 * the object, where entry reads them, so join must precede reuse or destruction.
 */
#include "worker_thread.h"

namespace aoquad::host {

#if defined(_WIN32)

DWORD WINAPI WorkerThread::entry(LPVOID self)
{
    auto *worker = static_cast<WorkerThread *>(self);
    worker->run_(worker->argument_);
    return 0;
}

bool WorkerThread::start(void (*run)(void *), void *argument)
{
    run_ = run;
    argument_ = argument;
    thread_ = CreateThread(nullptr, 0, &WorkerThread::entry, this, 0, nullptr);
    return thread_ != nullptr;
}

void WorkerThread::join()
{
    if (thread_ == nullptr)
        return;
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    // Makes a repeated join, such as the destructor's, return at once.
    thread_ = nullptr;
}

#else

void *WorkerThread::entry(void *self)
{
    auto *worker = static_cast<WorkerThread *>(self);
    worker->run_(worker->argument_);
    return nullptr;
}

bool WorkerThread::start(void (*run)(void *), void *argument)
{
    run_ = run;
    argument_ = argument;
    // pthread_t has no portable null value, so this flag tells join whether a thread exists.
    started_ = pthread_create(&thread_, nullptr, &WorkerThread::entry, this) == 0;
    return started_;
}

void WorkerThread::join()
{
    if (!started_)
        return;
    pthread_join(thread_, nullptr);
    started_ = false;
}

#endif

}  // namespace aoquad::host
