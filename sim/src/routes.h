// Routing signals to the terminals of a task's chassis: a sample clock or
// a start trigger taken from a terminal, a signal exported to one. The
// driver routes them when the task is committed or started; a terminal the
// chassis has not got is refused then, not when it is configured.
#ifndef DAQMXSIM_ROUTES_H
#define DAQMXSIM_ROUTES_H

#include "task.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace daqmxsim {

// The terminals of the chassis the task's channels are on ("/cDAQ1/PFI0",
// ...): as many as the chassis has, perhaps none.
std::vector<std::string> chassis_terminals(const Task &task);

// The terminal of the task's chassis that `name` names (in any case), or
// "" when it has none of that name.
std::string find_terminal(const Task &task, std::string_view name);

// 0 when every terminal the task takes a signal from is on its chassis;
// else -89120, naming the property and the terminal.
std::int32_t check_routes(const Task &task);

}  // namespace daqmxsim

#endif
