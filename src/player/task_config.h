// The one configuration of a playback's task, for play, start, loop and
// stream alike: the task and its channels, regeneration, the sample clock
// (finite or continuous), the driver's buffer and the start trigger, in
// that order.
#ifndef AOQUAD_PLAYER_TASK_CONFIG_H
#define AOQUAD_PLAYER_TASK_CONFIG_H

#include "task_driver.h"

#include "driver/daqmx_status.h"

#include <cstdint>

namespace aoquad::player {

// Scans in a playback that runs until it is stopped.
inline constexpr std::int64_t kUntilStopped = INT64_MAX;

// Room for a trigger terminal's name, its terminating zero included.
inline constexpr std::size_t kTerminalSize = 256;

// A digital edge the generation waits for; no terminal: none.
struct StartTrigger {
    char terminal[kTerminalSize] = "";
    bool falling = false;
    bool enabled() const { return terminal[0] != '\0'; }
};

struct TaskPlan {
    const char *name = "";
    ChannelSet channels{};
    float64 rate = 0;
    // Scans to generate, or kUntilStopped for a continuous generation.
    std::int64_t total = 0;
    bool regenerate = false;
    // The driver's buffer; 0 leaves it to the driver (a stream sizes it at
    // its first write). A continuous clock is told `clockScans`.
    std::int64_t bufferScans = 0;
    std::int64_t clockScans = 0;
    StartTrigger trigger{};
};

// Creates and configures the task of `plan`. False on an error, in `out`,
// with `task` set when the task was created (the caller clears it).
bool configureTask(const driver::Binding &binding, const TaskPlan &plan, TaskHandle &task,
                   Outcome &out);

// The rate the sample clock of `task` runs at, as the driver reports it
// (`asked` where the driver has no attribute functions). False, in `out`,
// when the driver fails to say.
bool readActualRate(const driver::Binding &binding, TaskHandle task, float64 asked,
                    float64 &rate, Outcome &out);

}  // namespace aoquad::player

#endif
