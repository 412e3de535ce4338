// The host interface's exported functions: argument checks, the handle
// registry, the calling thread's last error, and no exception across the C
// boundary.
#include "aoquad_host.h"

#include "open_outputs.h"
#include "outputs.h"
#include "registry.h"

#include "common/monotonic_clock.h"
#include "common/number_text.h"
#include "console_output/task_setup.h"

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace aoquad::host {
namespace {

// The process-wide binding when the driver is loaded; otherwise null, with
// the driver-missing code and the reason in `out`.
const driver::Binding *loadedDriver(Outcome &out)
{
    // The binding is shared by the whole process, so the pointer handed back is borrowed and
    // callers do not release it.
    const driver::Binding &binding = driver::processBinding();
    if (binding.loaded)
        return &binding;
    out.own(AOQUAD_ERROR_DRIVER_MISSING, "%s", binding.error);
    return nullptr;
}

// Runs `body`, which fills an outcome, and reports it to the calling
// thread.
template <typename Body>
int32 guarded(const char *what, Body &&body)
{
    // Each call starts from a fresh outcome, so nothing from an earlier call can leak into its
    // result. The name is attached after the body has run, which lets the checks below word their
    // messages without knowing which exported function they serve.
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
        // A named local, so the reference is held until `body` has returned, however long that
        // takes; a playback that waits for its end relies on this.
        const OutputsRef outputs = findOutputs(handle);
        if (!outputs) {
            out.own(AOQUAD_ERROR_INVALID_HANDLE, "The handle is NULL, closed or was never opened");
            return;
        }
        body(*outputs, out);
    });
}

// The channel count a call hands over against the outputs': a four-channel
// form (`nForm`, the _n form's name) on other outputs, or an _n form with
// another count, is refused.
bool checkCount(const Outputs &outputs, std::int32_t nChannels, const char *nForm, Outcome &out)
{
    // Has to come before checkArrays: nChannels comes from the caller and is used there as the
    // loop bound, so a wrong count would read past the caller's array of pointers. For a
    // four-channel form on outputs with eight channels, the message names the _n form to use
    // instead.
    if (nChannels == outputs.count())
        return true;
    if (nForm != nullptr)
        out.own(AOQUAD_ERROR_INVALID_ARGUMENT,
                "The outputs have %d channels: this function takes four; use %s",
                static_cast<int>(outputs.count()), nForm);
    else
        out.own(AOQUAD_ERROR_INVALID_ARGUMENT,
                "nChannels is %d: the outputs have %d channels", static_cast<int>(nChannels),
                static_cast<int>(outputs.count()));
    return false;
}

// Checks the pointers only; the samples behind them are not looked at. The message gives the
// channel's position in the call, counted from 0, not its name on the device. Requires an
// nChannels already matched by checkCount.
bool checkArrays(const float64 *const *channels, std::int32_t nChannels, Outcome &out)
{
    if (channels == nullptr) {
        out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "The channels argument is NULL");
        return false;
    }
    for (std::int32_t c = 0; c < nChannels; ++c) {
        if (channels[c] == nullptr) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "The channel %d array is NULL",
                    static_cast<int>(c));
            return false;
        }
    }
    return true;
}

// A rate must be finite; a loop's and a stream's must not be negative
// either. 0 and rates the module cannot make are the driver's to refuse.
bool checkRate(float64 rate, bool negativeRefused, Outcome &out)
{
    // isfinite is false for NaN and for both infinities, so these are refused in every mode. With
    // negativeRefused false, a rate such as -5 passes on to the driver.
    if (std::isfinite(rate) && !(negativeRefused && rate < 0))
        return true;
    out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "The rate is %s: it must be finite%s",
            exactNumber(rate).text, negativeRefused ? " and not negative" : "");
    return false;
}

// A stream's or schedule's buffer: 0 (the library chooses) or at least 2.
bool checkBufferScans(int32 bufferScans, Outcome &out)
{
    // Refuses 1 and every negative count; 0 is passed on unchanged.
    if (bufferScans == 0 || bufferScans >= 2)
        return true;
    out.own(AOQUAD_ERROR_INVALID_ARGUMENT,
            "bufferScans is %d: it must be 0 (the library chooses) or at least 2, the fewest "
            "scans a buffered generation plays",
            static_cast<int>(bufferScans));
    return false;
}

// Records at most one reason, the first in the order arrays, scans, rate, block length. Passing
// signal.loop to checkRate makes a negative rate an argument error for loops alone. The final test
// relies on `out` not having failed before the call, which holds because guarded hands over a
// fresh outcome.
bool checkSignal(const player::Signal &signal, Outcome &out)
{
    if (!checkArrays(signal.channel, signal.nChannels, out))
        return false;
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

// Starts a playback or a loop; with `untilEnd`, waits for its end on the
// same outputs, so that a close from another thread cannot come in between.
int32 startPlayback(const char *what, const char *nForm, aoquad_outputs *handle,
                    const player::Signal &signal, bool untilEnd)
{
    return withOutputs(what, handle, [&](Outputs &o, Outcome &out) {
        if (!checkCount(o, signal.nChannels, nForm, out) || !checkSignal(signal, out))
            return;
        // The product is tested by division because multiplying could itself overflow. checkSignal
        // has already ensured nObs is at least 2, so the divisor is not zero. With nObs = 1000 the
        // largest accepted count is 9223372036854775. A plain playback skips the test, as its
        // repeats have no meaning.
        if (signal.loop && (signal.repeats < 0 ||
                            (signal.repeats > 0 && signal.repeats > INT64_MAX / signal.nObs))) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT,
                    "repeats is %" PRId64 ": it must be 0 (until aborted) or more, and repeats x "
                    "nObs at most 2^63 - 1",
                    signal.repeats);
            return;
        }
        // The driver is asked for last, so a wrong argument is reported as such even on a machine
        // without the driver. The other calls that use loadedDriver keep the same order.
        if (const driver::Binding *binding = loadedDriver(out))
            o.start(*binding, what, signal, untilEnd, out);
    });
}

// Serves both forms of set. The count is matched before the pointer is tested, and the voltages
// themselves are handed on as given.
int32 setLevels(const char *what, const char *nForm, aoquad_outputs *handle,
                const float64 *levels, std::int32_t nChannels)
{
    return withOutputs(what, handle, [&](Outputs &o, Outcome &out) {
        if (!checkCount(o, nChannels, nForm, out))
            return;
        if (levels == nullptr) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "The levels array is NULL");
            return;
        }
        if (const driver::Binding *binding = loadedDriver(out))
            o.set(*binding, levels, out);
    });
}

int32 writeStream(const char *what, const char *nForm, aoquad_outputs *handle,
                  const player::StreamScans &scans, int32 *written)
{
    // Cleared before the handle is looked up, so a refusal at any stage reports 0 scans instead of
    // leaving the caller's old value.
    if (written != nullptr)
        *written = 0;
    return withOutputs(what, handle, [&](Outputs &o, Outcome &out) {
        if (!checkCount(o, scans.nChannels, nForm, out) ||
            !checkArrays(scans.channel, scans.nChannels, out))
            return;
        if (scans.nScans < 0) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "nScans is %d: it must be 0 or more",
                    static_cast<int>(scans.nScans));
            return;
        }
        // NaN is singled out because it compares false with everything and so could never be
        // recognised as expired. Negative and infinite timeouts are passed on.
        if (std::isnan(scans.timeoutSeconds)) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "The timeout is NaN");
            return;
        }
        const driver::Binding *binding = loadedDriver(out);
        if (binding == nullptr)
            return;
        // Goes through a local because `written` may be NULL. It is copied back without looking at
        // `out`, so scans taken before an error are still reported and the caller knows where to
        // resume.
        std::int32_t taken = 0;
        o.writeStream(*binding, scans, taken, out);
        if (written != nullptr)
            *written = taken;
    });
}

int32 open(const char *what, const char *device, const char *channels, float64 minVolts,
           float64 maxVolts, aoquad_outputs **outputs)
{
    // The caller's handle is NULL unless openOutputs supplies one, so a failed check cannot leave
    // a stale handle behind.
    if (outputs != nullptr)
        *outputs = nullptr;
    return guarded(what, [&](Outcome &out) {
        if (outputs == nullptr) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "The outputs argument is NULL");
            return;
        }
        if (!checkVolts(minVolts, maxVolts, out))
            return;
        // NULL and "" both choose the default chassis. When `channels` is given, the device
        // argument from the exported function is NULL, so the name is that default and its length
        // is not checked.
        const char *name = device != nullptr && device[0] != '\0'
                               ? device
                               : console_output::kChassisName;
        // Before any driver call: the library keeps names of this length.
        if (channels == nullptr && std::strlen(name) >= kDeviceSize) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "The device name is longer than %d bytes",
                    static_cast<int>(kDeviceSize - 1));
            return;
        }
        // If the driver is not loaded, *outputs stays NULL and the outcome carries the
        // driver-missing code.
        if (const driver::Binding *binding = loadedDriver(out))
            *outputs = openOutputs(*binding, name, channels, minVolts, maxVolts, out);
    });
}

// Each name serves twice: as the reported name of the _n function itself, and as the advice
// checkCount gives when the four-channel form is used on other outputs.
constexpr char kPlayN[] = "aoquad_outputs_play_n";
constexpr char kStartN[] = "aoquad_outputs_start_n";
constexpr char kLoopN[] = "aoquad_outputs_loop_n";
constexpr char kSetN[] = "aoquad_outputs_set_n";
constexpr char kWriteN[] = "aoquad_outputs_stream_write_n";

}  // namespace
}  // namespace aoquad::host

using namespace aoquad::host;
using aoquad::Outcome;
namespace player = aoquad::player;

extern "C" {

// The null channel list tells the shared open to go by device name.
int32 aoquad_outputs_open(const char *device, float64 minVolts, float64 maxVolts,
                          aoquad_outputs **outputs)
{
    return open("aoquad_outputs_open", device, nullptr, minVolts, maxVolts, outputs);
}

int32 aoquad_outputs_open_channels(const char *channels, float64 minVolts, float64 maxVolts,
                                   aoquad_outputs **outputs)
{
    // NULL or "": what aoquad_outputs_open opens by default.
    const bool given = channels != nullptr && channels[0] != '\0';
    // An empty text becomes NULL here because the shared open tests the list only against NULL.
    return open("aoquad_outputs_open_channels", nullptr, given ? channels : nullptr, minVolts,
                maxVolts, outputs);
}

// The count is stored before the names are copied, so it is valid even when the copy fails.
// Passing NULL for `names` asks for the count alone, and `size` is then ignored.
int32 aoquad_outputs_channels(aoquad_outputs *outputs, int32 *count, char *names, int32 size)
{
    if (count != nullptr)
        *count = 0;
    return withOutputs("aoquad_outputs_channels", outputs, [&](Outputs &o, Outcome &out) {
        if (count == nullptr) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "The count argument is NULL");
            return;
        }
        *count = o.count();
        if (names != nullptr)
            aoquad::copyTextChecked(names, size, o.channels().names, "The channels' names", out);
    });
}

int32 aoquad_outputs_set(aoquad_outputs *outputs, const float64 levels[4])
{
    // On outputs with two channels this is refused with a message that points to
    // aoquad_outputs_set_n.
    return setLevels("aoquad_outputs_set", kSetN, outputs, levels, 4);
}

int32 aoquad_outputs_set_n(aoquad_outputs *outputs, const float64 *levels, int32 nChannels)
{
    // With no _n form to recommend, a mismatch is reported as a wrong nChannels.
    return setLevels(kSetN, nullptr, outputs, levels, nChannels);
}

int32 aoquad_outputs_play(aoquad_outputs *outputs, const float64 *ch0, const float64 *ch1,
                          const float64 *ch2, const float64 *ch3, int64 nObs, float64 rate,
                          int32 blockLength)
{
    const float64 *const ch[4] = {ch0, ch1, ch2, ch3};
    // The final true makes the call wait for the end of the playback before it returns.
    return startPlayback("aoquad_outputs_play", kPlayN, outputs, {ch, 4, nObs, rate, blockLength},
                         true);
}

int32 aoquad_outputs_play_n(aoquad_outputs *outputs, const float64 *const *channels,
                            int32 nChannels, int64 nObs, float64 rate, int32 blockLength)
{
    return startPlayback(kPlayN, nullptr, outputs, {channels, nChannels, nObs, rate, blockLength},
                         true);
}

int32 aoquad_outputs_start(aoquad_outputs *outputs, const float64 *ch0, const float64 *ch1,
                           const float64 *ch2, const float64 *ch3, int64 nObs, float64 rate,
                           int32 blockLength)
{
    // This table of pointers lives only as long as the call, while the playback goes on after it.
    // Whatever is needed later has to be taken out of the table before o.start returns.
    const float64 *const ch[4] = {ch0, ch1, ch2, ch3};
    return startPlayback("aoquad_outputs_start", kStartN, outputs, {ch, 4, nObs, rate, blockLength},
                         false);
}

int32 aoquad_outputs_start_n(aoquad_outputs *outputs, const float64 *const *channels,
                             int32 nChannels, int64 nObs, float64 rate, int32 blockLength)
{
    return startPlayback(kStartN, nullptr, outputs, {channels, nChannels, nObs, rate, blockLength},
                         false);
}

int32 aoquad_outputs_loop(aoquad_outputs *outputs, const float64 *ch0, const float64 *ch1,
                          const float64 *ch2, const float64 *ch3, int64 nObs, float64 rate,
                          int64 repeats)
{
    const float64 *const ch[4] = {ch0, ch1, ch2, ch3};
    // A loop has no blockLength argument, so 0 (the library chooses) is filled in; the true that
    // follows selects looping and switches on the checks of repeats and of a negative rate.
    return startPlayback("aoquad_outputs_loop", kLoopN, outputs,
                         {ch, 4, nObs, rate, 0, true, repeats}, false);
}

int32 aoquad_outputs_loop_n(aoquad_outputs *outputs, const float64 *const *channels,
                            int32 nChannels, int64 nObs, float64 rate, int64 repeats)
{
    return startPlayback(kLoopN, nullptr, outputs, {channels, nChannels, nObs, rate, 0, true, repeats},
                         false);
}

int32 aoquad_outputs_stream_begin(aoquad_outputs *outputs, float64 rate, int32 bufferScans)
{
    // Kept in a variable because the name is needed twice: for the report and for beginStream.
    const char *what = "aoquad_outputs_stream_begin";
    return withOutputs(what, outputs, [&](Outputs &o, Outcome &out) {
        if (!checkRate(rate, true, out) || !checkBufferScans(bufferScans, out))
            return;
        if (const aoquad::driver::Binding *binding = loadedDriver(out))
            o.beginStream(*binding, what, rate, bufferScans, out);
    });
}

int32 aoquad_outputs_stream_write(aoquad_outputs *outputs, const float64 *ch0, const float64 *ch1,
                                  const float64 *ch2, const float64 *ch3, int32 nScans,
                                  float64 timeoutSeconds, int32 *written)
{
    // As with the start function, the table of pointers ends with the call, so nothing may keep
    // its address for a later write.
    const float64 *const ch[4] = {ch0, ch1, ch2, ch3};
    return writeStream("aoquad_outputs_stream_write", kWriteN, outputs,
                       {ch, 4, nScans, timeoutSeconds}, written);
}

int32 aoquad_outputs_stream_write_n(aoquad_outputs *outputs, const float64 *const *channels,
                                    int32 nChannels, int32 nScans, float64 timeoutSeconds,
                                    int32 *written)
{
    return writeStream(kWriteN, nullptr, outputs, {channels, nChannels, nScans, timeoutSeconds},
                       written);
}

// Only the handle and the driver are checked at this level; whether a stream is there to be ended
// is for Outputs::endStream to decide.
int32 aoquad_outputs_stream_end(aoquad_outputs *outputs)
{
    return withOutputs("aoquad_outputs_stream_end", outputs, [&](Outputs &o, Outcome &out) {
        if (const aoquad::driver::Binding *binding = loadedDriver(out))
            o.endStream(*binding, out);
    });
}

// Applies the same limits to rate and buffer as a stream. Segments are added by a separate call,
// and playing begins with aoquad_outputs_schedule_start.
int32 aoquad_outputs_schedule_begin(aoquad_outputs *outputs, float64 rate, int32 bufferScans)
{
    const char *what = "aoquad_outputs_schedule_begin";
    return withOutputs(what, outputs, [&](Outputs &o, Outcome &out) {
        if (!checkRate(rate, true, out) || !checkBufferScans(bufferScans, out))
            return;
        if (const aoquad::driver::Binding *binding = loadedDriver(out))
            o.beginSchedule(*binding, what, rate, bufferScans, out);
    });
}

int32 aoquad_outputs_schedule_add(aoquad_outputs *outputs, const float64 *const *channels,
                                  int32 nChannels, int64 nObs, int64 repeats, int64 *segment)
{
    // -1 marks "no segment", since 0 could be a valid index; a refused call leaves it so.
    if (segment != nullptr)
        *segment = -1;
    // Unlike the begin, start and end of a schedule, adding a segment asks for no driver binding,
    // so a missing driver is not reported here.
    return withOutputs("aoquad_outputs_schedule_add", outputs, [&](Outputs &o, Outcome &out) {
        if (!checkCount(o, nChannels, nullptr, out) || !checkArrays(channels, nChannels, out))
            return;
        // Copied to std::int64_t, the type that PRId64 formats and whose limit is tested below.
        const std::int64_t scans = nObs, passes = repeats;
        // A segment may be a single scan, whereas a playback or loop needs at least 2.
        if (scans < 1) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT,
                    "nObs is %" PRId64 ": a segment holds 1 scan at the least", scans);
            return;
        }
        // The lower bound on scans above keeps this division away from zero. A segment of 4 scans
        // may be repeated at most 2305843009213693951 times; 0 skips the limit because it sets no
        // fixed end.
        if (passes < 0 || (passes > 0 && passes > INT64_MAX / scans)) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT,
                    "repeats is %" PRId64 ": it must be 0 (until the next segment or the end) or "
                    "more, and repeats x nObs at most 2^63 - 1",
                    passes);
            return;
        }
        std::int64_t index = -1;
        o.addSegment({channels, nChannels, scans, passes}, index, out);
        if (segment != nullptr)
            *segment = index;
    });
}

int32 aoquad_outputs_schedule_start(aoquad_outputs *outputs)
{
    return withOutputs("aoquad_outputs_schedule_start", outputs, [&](Outputs &o, Outcome &out) {
        if (const aoquad::driver::Binding *binding = loadedDriver(out))
            o.startSchedule(*binding, out);
    });
}

int32 aoquad_outputs_schedule_end(aoquad_outputs *outputs)
{
    return withOutputs("aoquad_outputs_schedule_end", outputs, [&](Outputs &o, Outcome &out) {
        if (const aoquad::driver::Binding *binding = loadedDriver(out))
            o.endSchedule(*binding, out);
    });
}

// Either result may be NULL when the caller wants only the other. Both are given their idle values
// first, -1 for no segment and 0 for none released, so a bad handle still leaves them defined.
int32 aoquad_outputs_schedule_status(aoquad_outputs *outputs, int64 *playing, int64 *released)
{
    if (playing != nullptr)
        *playing = -1;
    if (released != nullptr)
        *released = 0;
    return withOutputs("aoquad_outputs_schedule_status", outputs, [&](Outputs &o, Outcome &out) {
        std::int64_t now = -1, free = 0;
        o.scheduleStatus(now, free, out);
        // Copied back even if scheduleStatus failed; the locals start from the same idle values as
        // the caller's variables.
        if (playing != nullptr)
            *playing = now;
        if (released != nullptr)
            *released = free;
    });
}

int32 aoquad_outputs_segment(aoquad_outputs *outputs, int64 segment, int64 *onsetScan,
                             int64 *scansPlayed, float64 *onsetSeconds)
{
    if (onsetScan != nullptr)
        *onsetScan = -1;
    if (scansPlayed != nullptr)
        *scansPlayed = 0;
    // NaN cannot be confused with a real time, but it has to be recognised with isnan, as it is
    // unequal even to itself.
    if (onsetSeconds != nullptr)
        *onsetSeconds = NAN;
    return withOutputs("aoquad_outputs_segment", outputs, [&](Outputs &o, Outcome &out) {
        player::Player::SegmentReport report;
        // The three results are copied from the report whatever the outcome, so after an error
        // they hold what the report then contains.
        o.segmentReport(segment, report, out);
        if (onsetScan != nullptr)
            *onsetScan = report.onsetScan;
        if (scansPlayed != nullptr)
            *scansPlayed = report.scansPlayed;
        if (onsetSeconds != nullptr)
            *onsetSeconds = report.onsetSeconds;
    });
}

// Takes no handle and does not go through guarded, so it has no status to return and reports no
// error.
float64 aoquad_clock(void) { return aoquad::monotonicSeconds(); }

// The handle is judged before the pointer, so a bad handle with a NULL `seconds` gives the
// invalid-handle code. On any error *seconds is left untouched, unlike the results that other
// calls clear first.
int32 aoquad_outputs_start_time(aoquad_outputs *outputs, float64 *seconds)
{
    return withOutputs("aoquad_outputs_start_time", outputs, [&](Outputs &o, Outcome &out) {
        if (seconds == nullptr) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "The seconds argument is NULL");
            return;
        }
        *seconds = o.startTime();
    });
}

int32 aoquad_outputs_wait(aoquad_outputs *outputs, float64 timeoutSeconds)
{
    return withOutputs("aoquad_outputs_wait", outputs, [&](Outputs &o, Outcome &out) {
        // Other values, negative and infinite ones included, are left to Outputs::wait.
        if (std::isnan(timeoutSeconds))
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "The timeout is NaN");
        else
            o.wait(timeoutSeconds, out);
    });
}

// On an error the caller's variable keeps its old value, so the returned status has to be looked
// at first.
int32 aoquad_outputs_progress(aoquad_outputs *outputs, int64 *generated)
{
    return withOutputs("aoquad_outputs_progress", outputs, [&](Outputs &o, Outcome &out) {
        if (generated == nullptr) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "The generated argument is NULL");
            return;
        }
        *generated = o.generated();
    });
}

int32 aoquad_outputs_actual_rate(aoquad_outputs *outputs, float64 *rate)
{
    return withOutputs("aoquad_outputs_actual_rate", outputs, [&](Outputs &o, Outcome &out) {
        if (rate == nullptr) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "The rate argument is NULL");
            return;
        }
        *rate = o.actualRate();
    });
}

// Only the handle is checked here; the name and value, NULL included, reach Outputs::configure as
// given.
int32 aoquad_outputs_configure(aoquad_outputs *outputs, const char *name, const char *value)
{
    return withOutputs("aoquad_outputs_configure", outputs,
                       [&](Outputs &o, Outcome &out) { o.configure(name, value, out); });
}

int32 aoquad_outputs_setting(aoquad_outputs *outputs, const char *name, char *value, int32 size)
{
    return withOutputs("aoquad_outputs_setting", outputs,
                       [&](Outputs &o, Outcome &out) { o.setting(name, value, size, out); });
}

int32 aoquad_outputs_abort(aoquad_outputs *outputs)
{
    return withOutputs("aoquad_outputs_abort", outputs, [&](Outputs &o, Outcome &out) {
        // Passes the binding on without asking whether it is loaded, so a missing driver does not
        // turn an abort away at this level.
        o.abort(aoquad::driver::processBinding(), out);
    });
}

int32 aoquad_outputs_close(aoquad_outputs *outputs)
{
    return guarded("aoquad_outputs_close", [&](Outcome &out) {
        // Only what unregisterOutputs returns is closed, so a handle it does not know gets the
        // invalid-handle code. Nothing here registers the handle again if the close then reports
        // an error.
        const OutputsRef o = unregisterOutputs(outputs);
        if (!o) {
            out.own(AOQUAD_ERROR_INVALID_HANDLE, "The handle is NULL, closed or was never opened");
            return;
        }
        o->close(aoquad::driver::processBinding(), out);
    });
}

// Bypasses guarded on purpose: reporting an outcome here would replace the very error being read.
// The returned value is the status of that stored error, not of this call.
int32 aoquad_last_error(char *text, int32 size)
{
    aoquad::ThreadError last;
    aoquad::getThreadError(last);
    aoquad::copyText(text, size, last.text);
    return last.status;
}

}  // extern "C"
