/*
 * Keeps the live tasks by serial and shares ownership of them with callers, so a task found
 * earlier outlives its removal.
 */
#include "task_registry.h"

#include <stdexcept>

namespace daqmxsim {

std::shared_ptr<Task> TaskRegistry::find(TaskHandle handle) const
{
    const auto it = live_.find(serial_of(handle));
    return it == live_.end() ? nullptr : it->second;
}

bool TaskRegistry::name_taken(std::string_view name) const
{
    for (const auto &entry : live_)
        if (entry.second->name == name)
            return true;
    return false;
}

std::string TaskRegistry::unnamed_name()
{
    for (;;) {
        // The counter moves on even when the name is taken: if a host's task is called
        // _unnamedTask<0>, the first unnamed one becomes _unnamedTask<1>.
        std::string name = "_unnamedTask<" + std::to_string(unnamed_++) + ">";
        if (!name_taken(name))
            return name;
    }
}

std::shared_ptr<Task> TaskRegistry::create(std::string name)
{
    if (serials_ == kMaxSerial)
        throw std::length_error("no task handles left");
    auto task = std::make_shared<Task>();
    // Incremented first, so 0 stays free to mean no task.
    task->serial = ++serials_;
    task->name = std::move(name);
    live_.emplace(task->serial, task);
    return task;
}

void TaskRegistry::restart()
{
    live_.clear();
    serial_at_restart_ = serials_;
    unnamed_ = 0;
}

}  // namespace daqmxsim
