// The live tasks, by handle: any value a caller passes is looked up and
// never dereferenced.
#ifndef DAQMXSIM_TASK_REGISTRY_H
#define DAQMXSIM_TASK_REGISTRY_H

#include "task.h"
#include "task_handle.h"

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
    // Throws std::length_error when the process has used up its handles.
    std::shared_ptr<Task> create(std::string name);
    void erase(const Task &task) { live_.erase(task.serial); }
    TraceNumbering numbering() const { return {serial_at_restart_, serials_}; }
    std::size_t live() const { return live_.size(); }
    const std::map<std::uint64_t, std::shared_ptr<Task>> &all() const { return live_; }
    // Forgets every task; the trace's numbers start again at #1, the
    // handles never do.
    void restart();

private:
    std::map<std::uint64_t, std::shared_ptr<Task>> live_;  // by serial
    std::uint64_t serials_ = 0;
    std::uint64_t serial_at_restart_ = 0;
    std::uint64_t unnamed_ = 0;
};

}  // namespace daqmxsim

#endif
