// Hardware-timed generations. Each runs on a thread of the simulator for
// (scans / rate) * time scale seconds. When its time is up the thread
// accounts for the samples (capture, then the outputs take the last scan),
// traces `done(#N, status)`, calls the done callback, and only after the
// callback returns releases the waiters. Stop, clear and reset end a
// generation early instead, without a done event.
#ifndef DAQMXSIM_GENERATION_H
#define DAQMXSIM_GENERATION_H

#include "sim_state.h"

#include <cstdint>
#include <memory>
#include <string>

namespace daqmxsim {

// Starts the task's generation; throws (leaving the task as it was) when no
// thread can be had. Called with the simulator's lock held.
void start_generation(Sim &sim, const std::shared_ptr<Task> &task);

// Ends a generation under way: what it generated up to now goes to the
// capture and the outputs, and its waiters return `status`. Does nothing
// to a generation that has already ended by itself.
void cancel_generation(Sim &sim, Task &task, std::int32_t status, std::string text);

}  // namespace daqmxsim

#endif
