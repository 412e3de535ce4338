// The player's driver calls on one task: the functions a playback needs,
// the outputs' task with its channels, and stopping and clearing it so
// that none is left behind. The host's software-timed task uses them too.
#ifndef AOQUAD_PLAYER_TASK_DRIVER_H
#define AOQUAD_PLAYER_TASK_DRIVER_H

#include "aoquad_host.h"

#include "driver/outcome.h"

#include <cstdint>

namespace aoquad::player {

// True when the driver has every function a playback needs; otherwise
// the driver-missing code, naming the first missing function.
bool requireHostFunctions(const driver::Binding &binding, Outcome &out);

// Where to play: the physical channels as the driver takes them (a list),
// how many they are, and their declared range.
struct ChannelSet {
    const char *physical;
    std::int32_t count;
    float64 minVolts;
    float64 maxVolts;
};

// Creates the task `name` with the voltage channels of `channels`.
// False on an error, with `task` set when the task itself was created.
bool createOutputTask(const driver::Binding &binding, const char *name,
                      const ChannelSet &channels, TaskHandle &task, Outcome &out);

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

// The driver's count of scans per channel that `task` generated, into
// `generated` when the driver gives it (left as it was when not).
int32 readGenerated(const driver::Binding &binding, TaskHandle task, std::int64_t &generated);

inline constexpr char kReadingGenerated[] =
    "Reading how many scans were generated (DAQmxGetWriteTotalSampPerChanGenerated)";

}  // namespace aoquad::player

#endif
