// Uses every primitive once per call, the way the library's worker will:
// statics that are locks, a thread started and joined, waits with and
// without a wake-up, the per-thread error on two threads, heap objects.
#include "common/cond_var.h"
#include "common/heap.h"
#include "common/monotonic_clock.h"
#include "common/mutex.h"
#include "common/pod_array.h"
#include "common/thread.h"
#include "common/thread_error.h"

#include <cstring>

#if defined(_WIN32)
#define PROBE_EXPORT extern "C" __declspec(dllexport)
#else
#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

aoquad::Mutex mutex;
aoquad::CondVar changed;

struct Shared {
    bool done = false;
    double endedAt = 0;
};

void worker(void *argument)
{
    aoquad::setThreadError(-2, "worker");
    aoquad::ScopedLock lock(mutex);
    auto &shared = *static_cast<Shared *>(argument);
    shared.done = true;
    shared.endedAt = aoquad::monotonicSeconds();
    changed.notifyAll();
}

}  // namespace

// 0 when every primitive did its part, else the number of the step that
// failed.
PROBE_EXPORT int probe_exercise(void)
{
    static aoquad::Mutex callLock;
    aoquad::ScopedLock call(callLock);

    const aoquad::HeapPtr<Shared> shared = aoquad::makeHeap<Shared>();
    if (!shared)
        return 1;
    aoquad::PodArray<Shared *> registry;
    if (!registry.push(shared.get()))
        return 2;
    aoquad::setThreadError(-1, "caller");
    {
        aoquad::ScopedLock lock(mutex);
        // Nobody notifies yet: this wait ends by its timeout.
        if (changed.waitFor(lock, 0.0005) && shared->done)
            return 3;
    }
    aoquad::Thread thread;
    if (!thread.start(&worker, shared.get()))
        return 4;
    {
        aoquad::ScopedLock lock(mutex);
        while (!shared->done)
            changed.waitFor(lock, 1.0);
    }
    thread.join();
    aoquad::ThreadError error;
    aoquad::getThreadError(error);
    if (error.status != -1 || std::strcmp(error.text, "caller") != 0)
        return 5;
    aoquad::clearThreadError();
    return shared->endedAt <= aoquad::monotonicSeconds() ? 0 : 6;
}
