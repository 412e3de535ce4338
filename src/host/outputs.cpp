#include "outputs.h"

#include "host_driver.h"

#include <cinttypes>
#include <cstdio>

namespace aoquad::host {
namespace {

// The software-timed write's limit; a single scan is written at once.
constexpr float64 kLevelsTimeoutSeconds = 10.0;

// Room for a task's name: "aoquad_<number>_play_<number>" at the most.
constexpr std::size_t kTaskNameSize = 64;

}  // namespace

Outputs::Outputs(std::uint64_t number, const char *device, float64 minVolts,
                 float64 maxVolts) noexcept
    : number_(number), channels_{physical_, minVolts, maxVolts}
{
    std::snprintf(device_, sizeof device_, "%s", device);
    std::snprintf(module_, sizeof module_, "%sMod1", device_);
    std::snprintf(physical_, sizeof physical_, "%s/ao0:3", module_);
}

bool Outputs::open(Outcome &out) const
{
    if (!player_.closed())
        return true;
    out.own(AOQUAD_ERROR_INVALID_HANDLE, "The outputs were closed");
    return false;
}

bool Outputs::idle(const char *doing, Outcome &out) const
{
    if (!open(out))
        return false;
    if (!player_.running())
        return true;
    out.own(AOQUAD_ERROR_BUSY, "%s: a playback runs on these outputs", doing);
    return false;
}

void Outputs::set(const driver::Binding &binding, const float64 levels[4], Outcome &out)
{
    ScopedLock hold(operations_);
    if (!idle("Setting the outputs", out))
        return;
    const driver::Api &api = binding.api;
    if (levelsTask_ == nullptr) {
        char name[kTaskNameSize];
        std::snprintf(name, sizeof name, "aoquad_%" PRIu64 "_levels", number_);
        const bool ready =
            createOutputTask(binding, name, channels_, levelsTask_, out) &&
            !out.driver(binding, api.DAQmxStartTask(levelsTask_),
                        "Starting the software-timed task (DAQmxStartTask)");
        if (!ready) {
            clearLevelsTask(binding, out);
            return;
        }
    }
    if (out.driver(binding,
                   api.DAQmxWriteAnalogF64(levelsTask_, 1, 1, kLevelsTimeoutSeconds,
                                           DAQmx_Val_GroupByScanNumber, levels, nullptr, nullptr),
                   "Setting the outputs to %g, %g, %g, %g V (DAQmxWriteAnalogF64)", levels[0],
                   levels[1], levels[2], levels[3]))
        clearLevelsTask(binding, out);
}

void Outputs::start(const driver::Binding &binding, const Signal &signal, Outcome &out)
{
    ScopedLock hold(operations_);
    if (!idle("Starting a playback", out))
        return;
    // The playback needs the module: the levels task gives it up.
    clearLevelsTask(binding, out);
    if (out.failed())
        return;
    char name[kTaskNameSize];
    std::snprintf(name, sizeof name, "aoquad_%" PRIu64 "_play_%" PRIu64, number_, ++playbacks_);
    player_.start(binding, channels_, name, signal, out);
}

// Neither takes the operations' lock to reach the player: a start that
// holds it while it fills the buffer hears of the abort and returns.
void Outputs::abort(const driver::Binding &binding, Outcome &out)
{
    if (open(out))
        player_.abort(binding, out);
}

void Outputs::close(const driver::Binding &binding, Outcome &out)
{
    if (!player_.close(binding, out)) {
        open(out);
        return;
    }
    // Once a start or a set under way has returned; every later one is
    // refused.
    ScopedLock hold(operations_);
    clearLevelsTask(binding, out);
}

void Outputs::clearLevelsTask(const driver::Binding &binding, Outcome &out)
{
    if (levelsTask_ == nullptr)
        return;
    stopAndClearTask(binding, levelsTask_, out);
    levelsTask_ = nullptr;
}

}  // namespace aoquad::host
