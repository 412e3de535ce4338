#include "task_registry.h"

namespace daqmxsim {

std::shared_ptr<Task> TaskRegistry::find(TaskHandle handle) const
{
    const auto it = live_.find(reinterpret_cast<std::uintptr_t>(handle));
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
        std::string name = "_unnamedTask<" + std::to_string(unnamed_++) + ">";
        if (!name_taken(name))
            return name;
    }
}

std::shared_ptr<Task> TaskRegistry::create(std::string name)
{
    auto task = std::make_shared<Task>();
    task->number = ++made_;
    task->name = std::move(name);
    live_.emplace(task->number, task);
    return task;
}

void TaskRegistry::restart()
{
    live_.clear();
    made_ = 0;
    unnamed_ = 0;
}

}  // namespace daqmxsim
