// The unscaled writers: DAC codes of the module's 16-bit range, in the
// simulator's model of it (no calibration): -32768 to 32767 for -10 to
// +10 V, volts = code * 10 / 32768; offset binary for the unsigned codes,
// volts = (code - 32768) * 10 / 32768; the 32-bit writer takes the signed
// codes. Turned into volts, they are written as DAQmxWriteAnalogF64 writes,
// and captured as volts. Traced as the others are.
#include "driver_call.h"

#include "channel_names.h"

#include <limits>
#include <vector>

using namespace daqmxsim;

namespace {

// Code 16384 gives 5 V and -32768 gives -10 V; the highest code, 32767, stays one step short of
// +10 V.
constexpr double kVoltsPerCode = 10.0 / 32768.0;
constexpr long kLowestCode = -32768;
constexpr long kHighestCode = 32767;

// Converts the whole array to volts before op_write sees any of it, so one code out of range means
// that nothing is written.
template <class Code>
int32 op_write_codes(Sim &s, Held &held, TaskHandle handle, int32 scans, bool32 auto_start, float64 timeout,
                     bool32 layout, const Code *codes, int32 *written)
{
    // Cleared before any check, so that a refused call reports 0 scans written.
    if (written)
        *written = 0;
    const auto task = s.tasks.find(handle);
    if (!task)
        return invalid_task();
    // Arguments a write refuses before it reads a value: its own texts.
    static const double kNone = 0;
    // These cases must leave before the loop: a null array cannot be read, a negative count would
    // become a huge size, and no channels would mean a remainder by zero. op_write gets a null
    // pointer only if the caller's was null, so it can tell that mistake from the others.
    if (!codes || scans < 0 || task->channels.empty() ||
        (layout != DAQmx_Val_GroupByChannel && layout != DAQmx_Val_GroupByScanNumber))
        return op_write(s, held, handle, scans, auto_start, timeout, layout, codes ? &kNone : nullptr, written, true);
    const std::size_t nch = task->channels.size();
    const std::size_t count = static_cast<std::size_t>(scans) * nch;
    // Shifts unsigned codes to the signed scale: 0 becomes -32768 (-10 V), 32768 becomes 0 (0 V)
    // and 65535 becomes 32767. Signed codes are left as they are.
    constexpr long offset = std::numeric_limits<Code>::is_signed ? 0 : 32768;
    std::vector<double> volts(count);
    for (std::size_t i = 0; i < count; ++i) {
        const long code = static_cast<long>(codes[i]) - offset;
        // Only the 32-bit writer can fail here, as each 16-bit code lands within the range after
        // the offset.
        if (code < kLowestCode || code > kHighestCode) {
            // Finds the channel of element i for the error text. With 2 channels and 3 scans,
            // element 4 belongs to channel 0 when grouped by scan number (4 % 2) and to channel 1
            // when grouped by channel (4 / 3). The loop does not run for 0 scans, so the division
            // is never by zero.
            const Channel &c = task->channels[layout == DAQmx_Val_GroupByScanNumber ? i % nch : i / scans];
            return fail(-200561, task->name,
                        "Channel Name: " + channel_name_of(c) + "\nRequested Value: " +
                            std::to_string(static_cast<long>(codes[i])) + "\nMaximum Value: " +
                            std::to_string(kHighestCode) + "\nMinimum Value: " + std::to_string(kLowestCode));
        }
        volts[i] = static_cast<double>(code) * kVoltsPerCode;
    }
    return op_write(s, held, handle, scans, auto_start, timeout, layout, volts.data(), written, true);
}

// Common body of the three exported writers, with Code taken from the type of the array.
// `reserved` is only traced.
template <class Code>
int32 write_codes(Fn fn, TaskHandle task, int32 scans, bool32 auto_start, float64 timeout, bool32 layout,
                  const Code *codes, int32 *written, bool32 *reserved)
{
    return driver_call(
        {fn, task},
        [&](Sim &s, Held &held) {
            return op_write_codes(s, held, task, scans, auto_start, timeout, layout, codes, written);
        },
        [&](TraceLine &line, Sim &s) {
            line.handle(task).integer(scans).unsigned_integer(auto_start).number(timeout);
            line.unsigned_integer(layout);
            // The array's length is scans times channels, so it is known only if the handle leads
            // to a task. Otherwise the trace shows [...] and reads no element. A negative scan
            // count is traced as an empty list, since the product would otherwise wrap to a huge
            // count.
            const auto known = s.tasks.find(task);
            if (known)
                line.integers(codes, scans > 0 ? known->channels.size() * static_cast<std::uint64_t>(scans) : 0);
            else
                line.unknown_samples(codes);
            line.out_integer(written).pointer(reserved);
        });
}

}  // namespace

extern "C" {

DAQMX_EXPORT int32 DAQMX_CALL DAQmxWriteBinaryI16(TaskHandle taskHandle, int32 numSampsPerChan, bool32 autoStart,
                                                  float64 timeout, bool32 dataLayout, const int16 writeArray[],
                                                  int32 *sampsPerChanWritten, bool32 *reserved)
{
    return write_codes(Fn::DAQmxWriteBinaryI16, taskHandle, numSampsPerChan, autoStart, timeout, dataLayout,
                       writeArray, sampsPerChanWritten, reserved);
}

// The unsigned element type is what selects offset binary: a code of 32768 means 0 V here.
DAQMX_EXPORT int32 DAQMX_CALL DAQmxWriteBinaryU16(TaskHandle taskHandle, int32 numSampsPerChan, bool32 autoStart,
                                                  float64 timeout, bool32 dataLayout, const uInt16 writeArray[],
                                                  int32 *sampsPerChanWritten, bool32 *reserved)
{
    return write_codes(Fn::DAQmxWriteBinaryU16, taskHandle, numSampsPerChan, autoStart, timeout, dataLayout,
                       writeArray, sampsPerChanWritten, reserved);
}

// The wider type does not widen the range: 40000, say, is refused with -200561 and the name of its
// channel.
DAQMX_EXPORT int32 DAQMX_CALL DAQmxWriteBinaryI32(TaskHandle taskHandle, int32 numSampsPerChan, bool32 autoStart,
                                                  float64 timeout, bool32 dataLayout, const int32 writeArray[],
                                                  int32 *sampsPerChanWritten, bool32 *reserved)
{
    return write_codes(Fn::DAQmxWriteBinaryI32, taskHandle, numSampsPerChan, autoStart, timeout, dataLayout,
                       writeArray, sampsPerChanWritten, reserved);
}

}  // extern "C"
