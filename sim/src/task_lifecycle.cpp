#include "task_lifecycle.h"

#include "generation.h"

namespace daqmxsim {

namespace {

// The scans a generation leaves in the buffer for the next start to play
// again: all of a regenerating one's, or all of a finite stream that fits
// the buffer whole (no row was reused); none of another stream's.
std::uint64_t scans_to_keep(const Task &task, const Generation &g)
{
    if (g.regen)
        return g.ring;
    return !g.continuous && g.scans <= g.ring ? task.fill : 0;
}

}  // namespace

void halt_task(Sim &s, Task &task, std::int32_t status, std::string text)
{
    if (task.state == RunState::Running && task.timed)
        cancel_generation(s, task, status, text);
    // A device reset loses the buffer; a stop or abort keeps it.
    if (task.state != RunState::Idle)
        task.kept = task.timed && task.generation && status == 0 ? scans_to_keep(task, *task.generation) : 0;
    task.abort_status = status;
    task.abort_text = std::move(text);
    task.state = RunState::Idle;
    task.fill = 0;
}

void retire_task(Sim &s, Task &task)
{
    // Waiters see `cleared` and return the invalid-task error.
    halt_task(s, task);
    task.cleared = true;
    s.buffers.give_back(task.buffer);
    // The registry lets go of its own pointer here; the caller's keeps `task` valid afterwards.
    s.tasks.erase(task);
    s.changed.notify_all();
}

}  // namespace daqmxsim
