/*
 * Registers the callback, works out when it is next due, calls it and lets a stop wait for it. The
 * generation's count of fired events sets the next due scan, and call_every_n raises that count
 * and releases the lock around the callback. The task's every_n_thread records who is inside the
 * callback; wait_for_every_n_callback sleeps on the shared condition until that entry is cleared.
 */
#include "every_n_event.h"

#include "error_text.h"
#include "generation_threads.h"

#include <thread>

namespace daqmxsim {

int32 op_register_every_n(Sim &s, TaskHandle handle, int32 type, uInt32 samples, uInt32 options,
                          DAQmxEveryNSamplesEventCallbackPtr callback, void *data)
{
    const auto task = s.tasks.find(handle);
    if (!task)
        return invalid_task();
    // An output task transfers from its buffer; it acquires nothing into one.
    if (type == DAQmx_Val_Acquired_Into_Buffer)
        return fail(-200964, task->name);
    if (type != DAQmx_Val_Transferred_From_Buffer)
        return fail(-200077, task->name,
                    "Parameter: everyNsamplesEventType\nRequested Value: " + std::to_string(type));
    if (options != 0)
        return fail(-200077, task->name, "Parameter: options\nRequested Value: " + std::to_string(options));
    // Taken once but tested in both branches, because registering and unregistering on a running
    // task fail with different codes.
    const bool running = task->state != RunState::Idle;
    if (!callback) {
        if (running)
            return fail(-200986, task->name);
        // Succeeds on an idle task even if nothing was registered.
        task->every_n_callback = nullptr;
        task->every_n_data = nullptr;
        task->every_n_samples = 0;
        return 0;
    }
    if (samples == 0)
        return fail(-200077, task->name, "Parameter: nSamples\nRequested Value: 0");
    if (running)
        return fail(-200960, task->name);
    if (task->every_n_callback)
        return fail(-200967, task->name);
    task->every_n_callback = callback;
    task->every_n_data = data;
    task->every_n_samples = samples;
    return 0;
}

std::uint64_t next_every_n_scan(const Task &task, const Generation &g)
{
    if (!task.every_n_callback || task.every_n_samples == 0)
        return UINT64_MAX;
    const std::uint64_t n = task.every_n_samples;
    // With n = 1000 and two events fired, the next is due at scan 3000. The guard keeps the
    // product from wrapping to a small number, which would look overdue.
    return g.every_n_fired < UINT64_MAX / n - 1 ? (g.every_n_fired + 1) * n : UINT64_MAX;
}

void call_every_n(Sim &s, Held &held, Task &task, Generation &g, GenerationThread &self)
{
    // Counted before the lock is released, so the next due scan has already moved on while the
    // callback runs.
    ++g.every_n_fired;
    // Copied under the lock, because other threads may change the task once it is released.
    const DAQmxEveryNSamplesEventCallbackPtr callback = task.every_n_callback;
    void *const data = task.every_n_data;
    const uInt32 samples = task.every_n_samples;
    task.every_n_thread = std::this_thread::get_id();
    self.state = GenerationThread::State::InEveryN;
    held.unlock();
    try {
        callback(task.handle(), DAQmx_Val_Transferred_From_Buffer, samples, data);
    } catch (...) {
        // A host's exception must not end the process on our thread.
    }
    held.lock();
    self.state = GenerationThread::State::Running;
    // A callback that stopped and restarted the task may overlap the next
    // generation's: the entry is that one's then.
    if (task.every_n_thread == std::this_thread::get_id())
        task.every_n_thread = std::thread::id();
    s.changed.notify_all();
}

int32 wait_for_every_n_callback(Sim &s, Held &held, TaskHandle handle, int32 status)
{
    const auto task = s.tasks.find(handle);
    if (status != 0 || !task)
        return status;
    const std::thread::id self = std::this_thread::get_id();
    // A callback that stops its own task must not wait for itself, so its own thread id also ends
    // the wait.
    s.changed.wait(held, [&] { return task->every_n_thread == std::thread::id() || task->every_n_thread == self; });
    return status;
}

}  // namespace daqmxsim
