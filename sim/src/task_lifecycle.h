// Bringing tasks back to idle and retiring them: shared by stop, clear and
// the two resets.
#ifndef DAQMXSIM_TASK_LIFECYCLE_H
#define DAQMXSIM_TASK_LIFECYCLE_H

#include "sim_state.h"

#include <cstdint>
#include <string>

namespace daqmxsim {

// Back to idle: a generation under way is cancelled (its waiters get
// `status`), the buffer's fill goes back to the start, its modules are
// free again.
// A non-zero `status` is kept on the task for waits that begin later.
void halt_task(Sim &sim, Task &task, std::int32_t status = 0, std::string text = {});

// Halts the task and forgets it: its handle is invalid from now on, and its
// sample memory is freed or kept as the spare for the next task.
void retire_task(Sim &sim, Task &task);

}  // namespace daqmxsim

#endif
