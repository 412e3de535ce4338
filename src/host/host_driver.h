// The host interface's view of the driver binding: the loaded driver or the
// reason there is none, the optional functions it needs, and clearing tasks
// so that none is left behind.
#ifndef AOQUAD_HOST_DRIVER_H
#define AOQUAD_HOST_DRIVER_H

#include "aoquad_host.h"
#include "outcome.h"

namespace aoquad::host {

// The process-wide binding when the driver is loaded; otherwise null, with
// the driver-missing code and the reason in `out`.
const driver::Binding *loadedDriver(Outcome &out);

// True when the driver has every function a playback needs; otherwise
// the driver-missing code, naming the first missing function.
bool requireHostFunctions(const driver::Binding &binding, Outcome &out);

// Where to play: the physical channels and their declared range.
struct OutputChannels {
    const char *physical;
    float64 minVolts;
    float64 maxVolts;
};

// Creates the task `name` with the voltage channels of `channels`.
// False on an error, with `task` set when the task itself was created.
bool createOutputTask(const driver::Binding &binding, const char *name,
                      const OutputChannels &channels, TaskHandle &task, Outcome &out);

// Clears `task`, once more if the first attempt fails, so that a passing
// fault does not leave a task (and its name) behind.
void clearTask(const driver::Binding &binding, TaskHandle task, Outcome &out);
// Stops `task`: its generation ends, and its count of scans stays readable.
void stopTask(const driver::Binding &binding, TaskHandle task, Outcome &out);
// Halts the generation of `task` at once (aborts it, or stops it when the
// abort fails), which wakes a write that waits for room and a wait for the
// end.
void haltTask(const driver::Binding &binding, TaskHandle task, Outcome &out);
// Stops, then clears `task` whatever the stop gave.
void stopAndClearTask(const driver::Binding &binding, TaskHandle task, Outcome &out);

}  // namespace aoquad::host

#endif
