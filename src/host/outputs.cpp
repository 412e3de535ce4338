#include "outputs.h"

#include "host_driver.h"
#include "number_text.h"

#include <cinttypes>
#include <cstdio>

namespace aoquad::host {
namespace {

// The software-timed write's limit; a single scan is written at once.
constexpr float64 kLevelsTimeoutSeconds = 10.0;

// Room for a task's name: "aoquad_<number>_stream_<number>" at the most.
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
                   "Setting the outputs to %s, %s, %s, %s V (DAQmxWriteAnalogF64)",
                   exactNumber(levels[0]).text, exactNumber(levels[1]).text,
                   exactNumber(levels[2]).text, exactNumber(levels[3]).text))
        clearLevelsTask(binding, out);
}

bool Outputs::prepare(const driver::Binding &binding, const char *kind, char *name,
                      std::size_t size, Outcome &out)
{
    if (!idle("Starting a playback", out))
        return false;
    // The playback needs the module: the levels task gives it up.
    clearLevelsTask(binding, out);
    if (out.failed())
        return false;
    std::snprintf(name, size, "aoquad_%" PRIu64 "_%s_%" PRIu64, number_, kind, ++playbacks_);
    return true;
}

void Outputs::start(const driver::Binding &binding, const char *operation, const Signal &signal,
                    bool untilEnd, Outcome &out)
{
    OwnFinal own;
    {
        ScopedLock hold(operations_);
        char name[kTaskNameSize];
        if (!prepare(binding, signal.loop ? "loop" : "play", name, sizeof name, out))
            return;
        player_.start(binding, channels_, name, operation, signal, out,
                      untilEnd ? &own : nullptr);
    }
    if (untilEnd && !out.failed()) {
        // Its own playback's status, which carries the start's warnings
        // too; not that of one another thread started after it. Waited for
        // without the operations' lock, as any wait.
        out = Outcome{};
        player_.waitOwn(own, out);
    }
}

void Outputs::beginStream(const driver::Binding &binding, const char *operation, float64 rate,
                          std::int32_t bufferScans, Outcome &out)
{
    ScopedLock hold(operations_);
    char name[kTaskNameSize];
    if (prepare(binding, "stream", name, sizeof name, out))
        player_.beginStream(binding, channels_, name, operation, rate, bufferScans, out);
}

void Outputs::writeStream(const driver::Binding &binding, const StreamScans &scans,
                          std::int32_t &taken, Outcome &out)
{
    taken = 0;
    if (open(out))
        player_.writeStream(binding, channels_, scans, taken, out);
}

void Outputs::endStream(const driver::Binding &binding, Outcome &out)
{
    if (open(out))
        player_.endStream(binding, out);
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
