// The host interface's exported functions: argument checks, the handle
// registry, the calling thread's last error, and no exception across the C
// boundary.
#include "aoquad_host.h"

#include "devices.h"
#include "host_driver.h"
#include "number_text.h"
#include "outputs.h"
#include "registry.h"
#include "self_test.h"

#include "engine/task_setup.h"

#include <cstdint>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <utility>

namespace aoquad::host {
namespace {

// Runs `body`, which fills an outcome, and reports it to the calling
// thread.
template <typename Body>
int32 guarded(const char *what, Body &&body)
{
    Outcome out;
    body(out);
    out.name(what);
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

// A rate must be finite; a loop's and a stream's must not be negative
// either. 0 and rates the module cannot make are the driver's to refuse.
bool checkRate(float64 rate, bool negativeRefused, Outcome &out)
{
    if (std::isfinite(rate) && !(negativeRefused && rate < 0))
        return true;
    out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "The rate is %s: it must be finite%s",
            exactNumber(rate).text, negativeRefused ? " and not negative" : "");
    return false;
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
    else if (!checkRate(signal.rate, signal.loop, out))
        return false;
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
        if (const aoquad::driver::Binding *binding = loadedDriver(out))
            outputs.start(*binding, what, signal, untilEnd, out);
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
                    "The range %s to %s V is not a range: both finite, minVolts < maxVolts",
                    exactNumber(minVolts).text, exactNumber(maxVolts).text);
            return;
        }
        const aoquad::driver::Binding *binding = loadedDriver(out);
        if (binding == nullptr)
            return;
        const char *name =
            device != nullptr && device[0] != '\0' ? device : aoquad::engine::kChassisName;
        out.driver(*binding, selfTestForOpen(binding->api, name),
                   "Self-testing the device %s (DAQmxSelfTestDevice)", name);
        nameKnownDevices(*binding, out);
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
        if (!made) {
            out.own(AOQUAD_ERROR_OUT_OF_MEMORY, "Allocating the handle");
            return;
        }
        *outputs = registerOutputs(std::move(made), out);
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

int32 aoquad_outputs_loop(aoquad_outputs *outputs, const float64 *ch0, const float64 *ch1,
                          const float64 *ch2, const float64 *ch3, int64 nObs, float64 rate,
                          int64 repeats)
{
    const char *what = "aoquad_outputs_loop";
    return withOutputs(what, outputs, [&](Outputs &o, Outcome &out) {
        const Signal signal{{ch0, ch1, ch2, ch3}, nObs, rate, 0, true, repeats};
        if (!checkSignal(signal, out))
            return;
        if (repeats < 0 || (repeats > 0 && repeats > INT64_MAX / nObs)) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT,
                    "repeats is %" PRId64 ": it must be 0 (until aborted) or more, and repeats x "
                    "nObs at most 2^63 - 1",
                    static_cast<std::int64_t>(repeats));
            return;
        }
        if (const aoquad::driver::Binding *binding = loadedDriver(out))
            o.start(*binding, what, signal, false, out);
    });
}

int32 aoquad_outputs_stream_begin(aoquad_outputs *outputs, float64 rate, int32 bufferScans)
{
    const char *what = "aoquad_outputs_stream_begin";
    return withOutputs(what, outputs, [&](Outputs &o, Outcome &out) {
        if (!checkRate(rate, true, out))
            return;
        if (bufferScans < 0) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT,
                    "bufferScans is %d: it must be 0 (the library chooses) or more",
                    static_cast<int>(bufferScans));
            return;
        }
        if (const aoquad::driver::Binding *binding = loadedDriver(out))
            o.beginStream(*binding, what, rate, bufferScans, out);
    });
}

int32 aoquad_outputs_stream_write(aoquad_outputs *outputs, const float64 *ch0, const float64 *ch1,
                                  const float64 *ch2, const float64 *ch3, int32 nScans,
                                  float64 timeoutSeconds, int32 *written)
{
    if (written != nullptr)
        *written = 0;
    return withOutputs("aoquad_outputs_stream_write", outputs, [&](Outputs &o, Outcome &out) {
        const StreamScans scans{{ch0, ch1, ch2, ch3}, nScans, timeoutSeconds};
        for (int c = 0; c < 4; ++c) {
            if (scans.channel[c] == nullptr) {
                out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "The channel %d array is NULL", c);
                return;
            }
        }
        if (nScans < 0) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "nScans is %d: it must be 0 or more",
                    static_cast<int>(nScans));
            return;
        }
        if (std::isnan(timeoutSeconds)) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "The timeout is NaN");
            return;
        }
        const aoquad::driver::Binding *binding = loadedDriver(out);
        if (binding == nullptr)
            return;
        std::int32_t taken = 0;
        o.writeStream(*binding, scans, taken, out);
        if (written != nullptr)
            *written = taken;
    });
}

int32 aoquad_outputs_stream_end(aoquad_outputs *outputs)
{
    return withOutputs("aoquad_outputs_stream_end", outputs, [&](Outputs &o, Outcome &out) {
        if (const aoquad::driver::Binding *binding = loadedDriver(out))
            o.endStream(*binding, out);
    });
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
