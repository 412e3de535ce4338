// Routing signals to the terminals of a task's chassis: a sample clock or
// a start trigger taken from a terminal, a signal exported to one. The
// driver routes them when the task is committed or started; a terminal the
// chassis has not got is refused then, not when it is configured.
#ifndef DAQMXSIM_ROUTES_H
#define DAQMXSIM_ROUTES_H

#include "layout.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace daqmxsim {

// The terminal of the chassis of the task's channels that `name` names (in
// any case), as the driver writes it, or "" when it has none of that name
// (every name, on a cDAQ-9181, or for a task without channels).
std::string find_terminal(const Layout &layout, const Task &task, std::string_view name);

// -89120, naming the property and the terminal, for a terminal the task's
// chassis has not got.
std::int32_t refuse_terminal(const Task &task, const char *property, const std::string &terminal);

// 0 when every terminal the task takes a signal from (its sample clock, its
// start trigger) is on its chassis; else -89120 for the first that is not
// (-200452 for a start trigger of a software-timed task).
std::int32_t check_routes(const Layout &layout, const Task &task);

}  // namespace daqmxsim

#endif
