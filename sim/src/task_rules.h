// What the hardware allows a task: channels of one chassis (of any of its
// modules), a rate its modules can all make, and nothing another started
// task holds. A started task holds the modules its channels are on; a
// hardware-timed one also holds its chassis's one analog-output timing
// engine, so that a chassis runs one sample-clock task at a time. Each
// check returns 0 or fails with the driver's status and text.
#ifndef DAQMXSIM_TASK_RULES_H
#define DAQMXSIM_TASK_RULES_H

#include "sim_state.h"

#include <cstddef>
#include <vector>

namespace daqmxsim {

// -200558 when `outputs`, to be added to the task, are not all on the
// chassis of the task's channels (or of the first of them).
int32 check_one_chassis(const Layout &layout, const Task &task, const std::vector<std::size_t> &outputs);

// -200077 below the simulator's slowest rate, -200332 above the most rate
// of the task's modules.
int32 check_rate(const Layout &layout, const Task &task, double rate);

// -50103 when another started task holds a module of the task's, or the
// task is hardware-timed and another hardware-timed task runs on its chassis.
int32 check_resources(const Sim &sim, const Task &task);

}  // namespace daqmxsim

#endif
