#include "task_lifecycle.h"

#include "generation.h"

namespace daqmxsim {

void halt_task(Sim &s, Task &task, std::int32_t status, std::string text)
{
    if (task.state == RunState::Running && task.timed)
        cancel_generation(s, task, status, text);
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
    s.tasks.erase(task);
    s.changed.notify_all();
}

}  // namespace daqmxsim
