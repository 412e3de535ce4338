// The console functions' output (the block players and the single-point
// output): what they share, the chassis and task names, the channel
// set-up, the chassis self-test, the argument refusal and the error
// epilogue.
#ifndef AOQUAD_CONSOLE_OUTPUT_TASK_SETUP_H
#define AOQUAD_CONSOLE_OUTPUT_TASK_SETUP_H

#include "driver/driver_binding.h"

namespace aoquad::console_output {

#ifndef AOQUAD_CHASSIS_NAME
#define AOQUAD_CHASSIS_NAME "cDAQ1"
#endif

inline constexpr char kChassisName[] = AOQUAD_CHASSIS_NAME;
inline constexpr char kChannelList[] = AOQUAD_CHASSIS_NAME "Mod1/ao0:3";
inline constexpr char kTaskName[] = "task1";
inline constexpr float64 kMinVolts = -1.0;
inline constexpr float64 kMaxVolts = 1.0;
inline constexpr int32 kChannels = 4;
inline constexpr uInt32 kErrorTextSize = 2048;

// Adds the four voltage output channels to the task.
int32 createVoltageChannels(const driver::Api &api, TaskHandle task);

// Self-tests `device` while `retry(status)` holds, at once and without
// pause, for a few seconds at most. Returns the last status.
int32 selfTestDevice(const driver::Api &api, const char *device, bool (*retry)(int32 status));

// selfTestDevice on the build's chassis.
int32 selfTestChassis(const driver::Api &api, bool (*retry)(int32 status));

// The end of every output function after a failed driver call: fetches the
// driver's text (for a negative status), stops and clears the task if there
// is one, prints the error and the Enter prompt and reads one character.
void runErrorEpilogue(const driver::Api &api, int32 status, TaskHandle task);

// Refuses an argument before any allocation or driver call: prints `line`,
// then the Enter prompt, and reads one character.
void refuseArgument(const char *line);

}  // namespace aoquad::console_output

#endif
