// A thread that runs a plain function, straight on the system's threads
// (_beginthreadex on Windows, pthread_create elsewhere). Not std::thread:
// it can only report a failure to start by throwing, and in the Windows DLL
// it goes through the threading runtime linked into it, which keeps data
// for every thread that uses it and never releases that data when the DLL
// unloads.
#ifndef AOQUAD_THREAD_H
#define AOQUAD_THREAD_H

#if !defined(_WIN32)
#include <pthread.h>
#endif

namespace aoquad {

// Not for statics: its destructor joins, which a static would have to
// register at load.
class Thread {
public:
    using Function = void (*)(void *argument);

    constexpr Thread() noexcept = default;
    // Joins a thread still running: a thread never outlives its owner.
    ~Thread() { join(); }
    // The running thread reads its function from here: the object stays put.
    Thread(const Thread &) = delete;
    Thread &operator=(const Thread &) = delete;

    // Runs function(argument) on a new thread. False when the system cannot
    // start one, or when this object still holds a thread that was not
    // joined.
    bool start(Function function, void *argument) noexcept;

    // Waits for the thread to end and releases it; nothing when no thread
    // was started. Never from the thread itself.
    void join() noexcept;

    bool running() const noexcept { return started_; }

private:
    static void run(Thread &self) noexcept { self.function_(self.argument_); }
    // The system's part of start and join.
    bool launch() noexcept;
    void finish() noexcept;
#if defined(_WIN32)
    static unsigned __stdcall entry(void *self) noexcept;
    void *handle_ = nullptr;
#else
    static void *entry(void *self) noexcept;
    pthread_t thread_{};
#endif
    Function function_ = nullptr;
    void *argument_ = nullptr;
    bool started_ = false;
};

// The processors the system runs the process's threads on (at least 1).
unsigned processorCount() noexcept;

}  // namespace aoquad

#endif
