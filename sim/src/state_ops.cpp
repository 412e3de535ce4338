// The task properties of streaming output: regeneration, free space in the
// buffer, scans generated, and whether the task is done.
#include "error_text.h"
#include "generation.h"
#include "ops.h"

#include <limits>
#include <thread>

namespace daqmxsim {

int32 op_set_regen_mode(Sim &s, TaskHandle handle, int32 mode)
{
    const auto task = s.tasks.find(handle);
    if (!task)
        return invalid_task();
    if (mode != DAQmx_Val_AllowRegen && mode != DAQmx_Val_DoNotAllowRegen)
        return fail(-200077, task->name, "Property: Write.RegenMode\nRequested Value: " + std::to_string(mode));
    if (task->state != RunState::Idle)
        return refuse_while_running(*task);
    task->regen = mode == DAQmx_Val_AllowRegen;
    return 0;
}

namespace {

// A property read: the result is 0 when the read is refused.
template <class Value, class Read>
int32 read_property(Sim &s, TaskHandle handle, Value *value, Read &&read)
{
    if (value)
        *value = 0;
    const auto task = s.tasks.find(handle);
    if (!task)
        return invalid_task();
    if (!value)
        return fail(-200604, task->name);
    *value = read(*task);
    return 0;
}

}  // namespace

int32 op_space_available(Sim &s, TaskHandle handle, uInt32 *scans)
{
    return read_property(s, handle, scans, [](const Task &task) {
        std::uint64_t space = 0;
        if (task.timed && task.state == RunState::Idle)
            space = task.buffer_scans() - task.fill;
        else if (task.timed && task.state == RunState::Running)
            space = space_while_running(*task.generation, task, generated_now(*task.generation, task));
        // A generation that is over takes no writes until it is stopped.
        const std::uint64_t most = std::numeric_limits<uInt32>::max();
        return static_cast<uInt32>(space < most ? space : most);
    });
}

int32 op_total_generated(Sim &s, TaskHandle handle, uInt64 *scans)
{
    // The latest generation's count, until the next start.
    return read_property(s, handle, scans, [](const Task &task) -> uInt64 {
        return task.timed && task.generation ? generated_now(*task.generation, task) : 0;
    });
}

int32 op_is_done(Sim &s, TaskHandle handle, bool32 *done)
{
    // A generation that ended by itself is done once its waiters may return
    // (after its done callback), so that a wait after "done" returns its
    // status at once; its own callback sees it done.
    return read_property(s, handle, done, [](const Task &task) -> bool32 {
        if (task.state != RunState::Done || !task.generation)
            return task.state != RunState::Running;
        const Generation &g = *task.generation;
        return g.released || g.callback_thread == std::this_thread::get_id();
    });
}

}  // namespace daqmxsim
