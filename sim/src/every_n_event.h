// The every-N-samples event of an output task: its callback is called each
// time another N scans have been generated ("transferred from the buffer"),
// on the generation's thread and never under the simulator's lock, so that
// it may write the next block to the task. No event comes after a stop;
// those due before a generation's end all come before its done event.
#ifndef DAQMXSIM_EVERY_N_EVENT_H
#define DAQMXSIM_EVERY_N_EVENT_H

#include "ops.h"

#include <cstdint>

namespace daqmxsim {

struct GenerationThread;

int32 op_register_every_n(Sim &s, TaskHandle handle, int32 type, uInt32 samples, uInt32 options,
                          DAQmxEveryNSamplesEventCallbackPtr callback, void *data);

// The scans after which the generation's next event is due, UINT64_MAX
// when the task has none registered.
std::uint64_t next_every_n_scan(const Task &task, const Generation &g);

// Calls the callback for the next event, with `held` released meanwhile;
// the generation's thread counts as inside the callback until it returns.
void call_every_n(Sim &s, Held &held, Task &task, Generation &g, GenerationThread &self);

// After a stop of the task with this handle (status 0): waits, releasing
// `held`, until no other thread is inside the task's callback, for the
// host frees the callback once the task is stopped or cleared. Returns
// `status`.
int32 wait_for_every_n_callback(Sim &s, Held &held, TaskHandle handle, int32 status);

}  // namespace daqmxsim

#endif
