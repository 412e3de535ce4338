// The live tasks, by number: a handle is the task's number, so any value a
// caller passes is looked up and never dereferenced.
#ifndef DAQMXSIM_TASK_REGISTRY_H
#define DAQMXSIM_TASK_REGISTRY_H

#include "task.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace daqmxsim {

class TaskRegistry {
public:
    std::shared_ptr<Task> find(TaskHandle handle) const;
    bool name_taken(std::string_view name) const;
    // "_unnamedTask<K>" with the first K whose name is free.
    std::string unnamed_name();
    std::shared_ptr<Task> create(std::string name);
    void erase(const Task &task) { live_.erase(task.number); }
    std::uint64_t made() const { return made_; }
    std::size_t live() const { return live_.size(); }
    const std::map<std::uint64_t, std::shared_ptr<Task>> &all() const { return live_; }
    // Forgets every task and restarts the numbering.
    void restart();

private:
    std::map<std::uint64_t, std::shared_ptr<Task>> live_;
    std::uint64_t made_ = 0;
    std::uint64_t unnamed_ = 0;
};

}  // namespace daqmxsim

#endif
