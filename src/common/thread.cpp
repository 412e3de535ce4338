/*
 * Runs one system thread at a time: start() stores the work and calls the platform's launch(),
 * whose entry() passes the object to run(), and join() waits through finish(). started_ is
 * unsynchronised, so one owner must call both.
 */
#include "common/thread.h"

#if defined(_WIN32)
#include <cstdint>

#include <process.h>
#include <windows.h>
#endif

namespace aoquad {

bool Thread::start(Function function, void *argument) noexcept
{
    if (started_ || function == nullptr)
        return false;
    function_ = function;
    argument_ = argument;
    // The new thread may read both fields before launch() returns, so they are set first.
    started_ = launch();
    return started_;
}

void Thread::join() noexcept
{
    if (!started_)
        return;
    finish();
    // Allows another start() and makes the destructor's join() do nothing.
    started_ = false;
}

#if defined(_WIN32)

// _beginthreadex rather than CreateThread: the C runtime's per-thread data
// is then released when the thread ends.
unsigned __stdcall Thread::entry(void *self) noexcept
{
    run(*static_cast<Thread *>(self));
    return 0;
}

bool Thread::launch() noexcept
{
    const std::uintptr_t handle = _beginthreadex(nullptr, 0, &Thread::entry, this, 0, nullptr);
    // Zero on failure: started_ then stays false and finish() never gets this null handle.
    handle_ = reinterpret_cast<void *>(handle);
    return handle != 0;
}

void Thread::finish() noexcept
{
    WaitForSingleObject(handle_, INFINITE);
    CloseHandle(handle_);
    handle_ = nullptr;
}

#else

void *Thread::entry(void *self) noexcept
{
    run(*static_cast<Thread *>(self));
    return nullptr;
}

bool Thread::launch() noexcept { return pthread_create(&thread_, nullptr, &Thread::entry, this) == 0; }

void Thread::finish() noexcept { pthread_join(thread_, nullptr); }

#endif

}  // namespace aoquad
