// The host interface's exported functions: argument checks, the handle
// registry, the calling thread's last error, and no exception across the C
// boundary.
#include "aoquad_host.h"

#include "host_driver.h"
#include "outputs.h"
#include "registry.h"
#include "self_test.h"

#include "engine/task_setup.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <utility>

namespace aoquad::host {
namespace {

// "<function>: <what it was doing>", so that the line names the call.
void prefixText(Outcome &out, const char *function)
{
    char line[kTextSize];
    const int lead = std::snprintf(line, sizeof line, "%s: ", function);
    if (lead <= 0 || static_cast<std::size_t>(lead) >= sizeof line)
        return;
    copyText(line + lead, static_cast<int32>(sizeof line) - lead, out.text);
    line[lead] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[lead])));
    std::memcpy(out.text, line, sizeof line);
}

// Runs `body`, which fills an outcome, and reports it to the calling
// thread.
template <typename Body>
int32 guarded(const char *what, Body &&body)
{
    Outcome out;
    body(out);
    if (out.status != 0)
        prefixText(out, what);
    return report(out);
}

// As guarded, with the live outputs of `handle`.
template <typename Body>
int32 withOutputs(const char *what, aoquad_outputs *handle, Body &&body)
{
    return guarded(what, [&](Outcome &out) {
        const OutputsRef outputs = findOutputs(handle);
        if (!outputs) {
            out.own(AOQUAD_ERROR_INVALID_HANDLE, "The handle is NULL, closed or was never opened");
            return;
        }
        body(*outputs, out);
    });
}

bool checkSignal(const Signal &signal, Outcome &out)
{
    for (int c = 0; c < 4; ++c) {
        if (signal.channel[c] == nullptr) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "The channel %d array is NULL", c);
            return false;
        }
    }
    if (signal.nObs < 2)
        out.own(AOQUAD_ERROR_INVALID_ARGUMENT,
                "nObs is %" PRId64 ": a buffered generation needs at least 2 scans", signal.nObs);
    else if (!std::isfinite(signal.rate))
        out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "The rate is %g: it must be finite", signal.rate);
    else if (signal.blockLength < 0)
        out.own(AOQUAD_ERROR_INVALID_ARGUMENT,
                "blockLength is %d: it must be 0 (the library chooses) or more",
                static_cast<int>(signal.blockLength));
    return !out.failed();
}

// Starts a playback; with `untilEnd`, waits for its end on the same
// outputs, so that a close from another thread cannot come in between.
int32 startPlayback(const char *what, aoquad_outputs *handle, const Signal &signal, bool untilEnd)
{
    return withOutputs(what, handle, [&](Outputs &outputs, Outcome &out) {
        if (!checkSignal(signal, out))
            return;
        const aoquad::driver::Binding *binding = loadedDriver(out);
        if (binding == nullptr)
            return;
        outputs.start(*binding, signal, out);
        if (untilEnd && !out.failed()) {
            // The final status carries the start's warnings too.
            out = Outcome{};
            outputs.wait(-1.0, out);
        }
    });
}

}  // namespace
}  // namespace aoquad::host

using namespace aoquad::host;

extern "C" {

int32 aoquad_outputs_open(const char *device, float64 minVolts, float64 maxVolts,
                          aoquad_outputs **outputs)
{
    if (outputs != nullptr)
        *outputs = nullptr;
    return guarded("aoquad_outputs_open", [&](Outcome &out) {
        if (outputs == nullptr) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "The outputs argument is NULL");
            return;
        }
        if (!(std::isfinite(minVolts) && std::isfinite(maxVolts) && minVolts < maxVolts)) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT,
                    "The range %g to %g V is not a range: both finite, minVolts < maxVolts",
                    minVolts, maxVolts);
            return;
        }
        const aoquad::driver::Binding *binding = loadedDriver(out);
        if (binding == nullptr)
            return;
        const char *name =
            device != nullptr && device[0] != '\0' ? device : aoquad::engine::kChassisName;
        out.driver(*binding, selfTestForOpen(binding->api, name),
                   "Self-testing the device %s (DAQmxSelfTestDevice)", name);
        if (out.failed())
            return;
        // Only a device that passed its self-test gets this far: no
        // driver names one so long.
        if (std::strlen(name) >= Outputs::kDeviceSize) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "The device name is longer than %d bytes",
                    static_cast<int>(Outputs::kDeviceSize - 1));
            return;
        }
        aoquad::HeapPtr<Outputs> made =
            aoquad::makeHeap<Outputs>(nextHandleNumber(), name, minVolts, maxVolts);
        aoquad_outputs *handle = made ? registerOutputs(std::move(made)) : nullptr;
        if (handle == nullptr) {
            out.own(AOQUAD_ERROR_OUT_OF_MEMORY, "Allocating the handle");
            return;
        }
        *outputs = handle;
    });
}

int32 aoquad_outputs_set(aoquad_outputs *outputs, const float64 levels[4])
{
    return withOutputs("aoquad_outputs_set", outputs, [&](Outputs &o, Outcome &out) {
        if (levels == nullptr) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "The levels array is NULL");
            return;
        }
        if (const aoquad::driver::Binding *binding = loadedDriver(out))
            o.set(*binding, levels, out);
    });
}

int32 aoquad_outputs_play(aoquad_outputs *outputs, const float64 *ch0, const float64 *ch1,
                          const float64 *ch2, const float64 *ch3, int64 nObs, float64 rate,
                          int32 blockLength)
{
    return startPlayback("aoquad_outputs_play", outputs,
                         {{ch0, ch1, ch2, ch3}, nObs, rate, blockLength}, true);
}

int32 aoquad_outputs_start(aoquad_outputs *outputs, const float64 *ch0, const float64 *ch1,
                           const float64 *ch2, const float64 *ch3, int64 nObs, float64 rate,
                           int32 blockLength)
{
    return startPlayback("aoquad_outputs_start", outputs,
                         {{ch0, ch1, ch2, ch3}, nObs, rate, blockLength}, false);
}

int32 aoquad_outputs_wait(aoquad_outputs *outputs, float64 timeoutSeconds)
{
    return withOutputs("aoquad_outputs_wait", outputs, [&](Outputs &o, Outcome &out) {
        if (std::isnan(timeoutSeconds))
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "The timeout is NaN");
        else
            o.wait(timeoutSeconds, out);
    });
}

int32 aoquad_outputs_progress(aoquad_outputs *outputs, int64 *generated)
{
    return withOutputs("aoquad_outputs_progress", outputs, [&](Outputs &o, Outcome &out) {
        if (generated == nullptr) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "The generated argument is NULL");
            return;
        }
        std::int64_t count = 0;
        o.progress(aoquad::driver::processBinding(), count, out);
        *generated = count;
    });
}

int32 aoquad_outputs_abort(aoquad_outputs *outputs)
{
    return withOutputs("aoquad_outputs_abort", outputs, [&](Outputs &o, Outcome &out) {
        o.abort(aoquad::driver::processBinding(), out);
    });
}

int32 aoquad_outputs_close(aoquad_outputs *outputs)
{
    return guarded("aoquad_outputs_close", [&](Outcome &out) {
        const OutputsRef o = unregisterOutputs(outputs);
        if (!o) {
            out.own(AOQUAD_ERROR_INVALID_HANDLE, "The handle is NULL, closed or was never opened");
            return;
        }
        o->close(aoquad::driver::processBinding(), out);
    });
}

int32 aoquad_last_error(char *text, int32 size)
{
    aoquad::ThreadError last;
    aoquad::getThreadError(last);
    copyText(text, size, last.text);
    return last.status;
}

}  // extern "C"
