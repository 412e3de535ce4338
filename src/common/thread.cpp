/*
 * Starting a thread stores the function and argument in the object, then hands the object itself
 * to a platform entry point, which calls back through it. Joining waits, releases the system's
 * thread and makes the object startable again. The started flag has no lock, so calls on one
 * object must not overlap.
 */
#include "common/thread.h"

#if defined(_WIN32)
#include <cstdint>

#include <process.h>
#include <windows.h>
#else
#include <sched.h>
#include <unistd.h>
#endif

namespace aoquad {

bool Thread::start(Function function, void *argument) noexcept
{
    if (started_ || function == nullptr)
        return false;
    // Stored before the launch, because the new thread may read them at once.
    function_ = function;
    argument_ = argument;
    started_ = launch();
    return started_;
}

void Thread::join() noexcept
{
    // Makes a second join, or the destructor after a join, do nothing.
    if (!started_)
        return;
    finish();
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

unsigned processorCount() noexcept
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? static_cast<unsigned>(info.dwNumberOfProcessors) : 1;
}

bool Thread::launch() noexcept
{
    const std::uintptr_t handle = _beginthreadex(nullptr, 0, &Thread::entry, this, 0, nullptr);
    handle_ = reinterpret_cast<void *>(handle);
    return handle != 0;
}

void Thread::finish() noexcept
{
    WaitForSingleObject(handle_, INFINITE);
    // The handle from _beginthreadex outlives the thread until it is closed here.
    CloseHandle(handle_);
    handle_ = nullptr;
}

#else

void *Thread::entry(void *self) noexcept
{
    run(*static_cast<Thread *>(self));
    return nullptr;
}

unsigned processorCount() noexcept
{
#if defined(__linux__)
    // Those the process may run on, which a container or taskset limits.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // If the affinity call fails, the count of online processors below serves instead.
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

bool Thread::launch() noexcept { return pthread_create(&thread_, nullptr, &Thread::entry, this) == 0; }

void Thread::finish() noexcept { pthread_join(thread_, nullptr); }

#endif

}  // namespace aoquad
