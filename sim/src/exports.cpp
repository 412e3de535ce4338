// The thirteen driver functions of the console interface, as the library
// calls them. Each names its operation and how its arguments appear in the
// trace.
#include "driver_call.h"
#include "every_n_event.h"

using namespace daqmxsim;

namespace {

// The values a write's arguments say its array holds: the task's channels
// times the scans. Of an invalid task nobody knows, so none are read.
void trace_write_values(TraceLine &line, Sim &s, TaskHandle handle, int32 scans, const float64 *values)
{
    // Looked up again at trace time, after the operation has run. The handle may be invalid, and
    // then the channel count that gives the array's length cannot be had.
    const auto task = s.tasks.find(handle);
    if (!task)
        return line.unknown_samples(values);
    // The scans are per channel, so 2 channels and 1000 scans make 2000 values. The cast makes the
    // product 64 bits wide, and a zero or negative count reads nothing from the array.
    line.samples(values, scans > 0 ? task->channels.size() * static_cast<std::uint64_t>(scans) : 0);
}

}  // namespace

extern "C" {

DAQMX_EXPORT int32 DAQMX_CALL DAQmxSelfTestDevice(const char deviceName[])
{
    // Both lambdas capture by reference, which works because driver_call runs them before it
    // returns. The same holds for every export below.
    return driver_call(
        {Fn::DAQmxSelfTestDevice}, [&](Sim &s, Held &) { return op_self_test(s, deviceName); },
        [&](TraceLine &line, Sim &) { line.text(deviceName); });
}

DAQMX_EXPORT int32 DAQMX_CALL DAQmxResetDevice(const char deviceName[])
{
    return driver_call(
        {Fn::DAQmxResetDevice}, [&](Sim &s, Held &) { return op_reset_device(s, deviceName); },
        [&](TraceLine &line, Sim &) { line.text(deviceName); });
}

DAQMX_EXPORT int32 DAQMX_CALL DAQmxCreateTask(const char taskName[], TaskHandle *taskHandle)
{
    // There is no handle yet, so the call site carries the requested name for an injected error to
    // quote. The trace lambda runs after the operation, when a successful create has had its
    // chance to fill the handle.
    return driver_call(
        {Fn::DAQmxCreateTask, nullptr, taskName},
        [&](Sim &s, Held &) { return op_create_task(s, taskName, taskHandle); },
        [&](TraceLine &line, Sim &) { line.text(taskName).out_handle(taskHandle); });
}

DAQMX_EXPORT int32 DAQMX_CALL DAQmxCreateAOVoltageChan(TaskHandle taskHandle, const char physicalChannel[],
                                                       const char nameToAssignToChannel[], float64 minVal,
                                                       float64 maxVal, int32 units, const char customScaleName[])
{
    // The site's handle serves only to find the task name for an error text. The operation gets
    // the handle separately and checks it itself.
    return driver_call(
        {Fn::DAQmxCreateAOVoltageChan, taskHandle},
        [&](Sim &s, Held &) {
            return op_create_channels(s, taskHandle, physicalChannel, nameToAssignToChannel, minVal, maxVal, units);
        },
        [&](TraceLine &line, Sim &) {
            // The arguments are traced in the order of the signature. Keep that order when
            // changing a line, since the trace shows values without their parameter names being
            // given here.
            line.handle(taskHandle).text(physicalChannel).text(nameToAssignToChannel).number(minVal).number(maxVal);
            line.integer(units).text(customScaleName);
        });
}

DAQMX_EXPORT int32 DAQMX_CALL DAQmxCfgSampClkTiming(TaskHandle taskHandle, const char source[], float64 rate,
                                                    int32 activeEdge, int32 sampleMode, uInt64 sampsPerChan)
{
    return driver_call(
        {Fn::DAQmxCfgSampClkTiming, taskHandle},
        [&](Sim &s, Held &) {
            return op_configure_clock(s, taskHandle, source, rate, activeEdge, sampleMode, sampsPerChan);
        },
        [&](TraceLine &line, Sim &) {
            line.handle(taskHandle).text(source).number(rate).integer(activeEdge).integer(sampleMode);
            line.unsigned_integer(sampsPerChan);
        });
}

DAQMX_EXPORT int32 DAQMX_CALL DAQmxCfgOutputBuffer(TaskHandle taskHandle, uInt32 numSampsPerChan)
{
    // A rule with a negative status returns before the operation runs, so the buffer setting is
    // then left as it was. A warning rule lets the operation run first and changes only the
    // reported status.
    return driver_call(
        {Fn::DAQmxCfgOutputBuffer, taskHandle},
        [&](Sim &s, Held &) { return op_configure_buffer(s, taskHandle, numSampsPerChan); },
        [&](TraceLine &line, Sim &) { line.handle(taskHandle).unsigned_integer(numSampsPerChan); });
}

DAQMX_EXPORT int32 DAQMX_CALL DAQmxRegisterDoneEvent(TaskHandle taskHandle, uInt32 options,
                                                     DAQmxDoneEventCallbackPtr callbackFunction,
                                                     void *callbackData)
{
    return driver_call(
        {Fn::DAQmxRegisterDoneEvent, taskHandle},
        [&](Sim &s, Held &) { return op_register_done(s, taskHandle, options, callbackFunction, callbackData); },
        [&](TraceLine &line, Sim &) {
            // Only whether a callback was given goes into the trace, not its address. A null
            // callback is a valid argument for the every-N registration and is worth telling
            // apart.
            line.handle(taskHandle).unsigned_integer(options).function(callbackFunction != nullptr);
            line.pointer(callbackData);
        });
}

DAQMX_EXPORT int32 DAQMX_CALL DAQmxWriteAnalogF64(TaskHandle taskHandle, int32 numSampsPerChan, bool32 autoStart,
                                                  float64 timeout, bool32 dataLayout, const float64 writeArray[],
                                                  int32 *sampsPerChanWritten, bool32 *reserved)
{
    return driver_call(
        {Fn::DAQmxWriteAnalogF64, taskHandle},
        [&](Sim &s, Held &held) {
            // The lock goes along because a write may have to wait for buffer space, and the
            // generation's thread needs the same lock to free some.
            return op_write(s, held, taskHandle, numSampsPerChan, autoStart, timeout, dataLayout, writeArray,
                            sampsPerChanWritten);
        },
        [&](TraceLine &line, Sim &s) {
            line.handle(taskHandle).integer(numSampsPerChan).unsigned_integer(autoStart).number(timeout);
            line.unsigned_integer(dataLayout);
            // The value count comes from the requested scans, not from the number actually
            // written, which is traced on its own right after.
            trace_write_values(line, s, taskHandle, numSampsPerChan, writeArray);
            line.out_integer(sampsPerChanWritten).pointer(reserved);
        });
}

DAQMX_EXPORT int32 DAQMX_CALL DAQmxStartTask(TaskHandle taskHandle)
{
    // The line is written before the lock is let go, so it always comes
    // before the generation's done line, even at time scale 0.
    return driver_call(
        {Fn::DAQmxStartTask, taskHandle}, [&](Sim &s, Held &) { return op_start(s, taskHandle); },
        [&](TraceLine &line, Sim &) { line.handle(taskHandle); });
}

DAQMX_EXPORT int32 DAQMX_CALL DAQmxWaitUntilTaskDone(TaskHandle taskHandle, float64 timeToWait)
{
    // Like a write, the wait receives the lock, since a generation cannot finish while another
    // thread keeps hold of it.
    return driver_call(
        {Fn::DAQmxWaitUntilTaskDone, taskHandle},
        [&](Sim &s, Held &held) { return op_wait(s, held, taskHandle, timeToWait); },
        [&](TraceLine &line, Sim &) { line.handle(taskHandle).number(timeToWait); });
}

DAQMX_EXPORT int32 DAQMX_CALL DAQmxStopTask(TaskHandle taskHandle)
{
    return driver_call(
        {Fn::DAQmxStopTask, taskHandle},
        [&](Sim &s, Held &held) { return wait_for_every_n_callback(s, held, taskHandle, op_stop(s, taskHandle)); },
        [&](TraceLine &line, Sim &) { line.handle(taskHandle); });
}

DAQMX_EXPORT int32 DAQMX_CALL DAQmxClearTask(TaskHandle taskHandle)
{
    // An injected error refuses the call before op_clear, so the task then still exists and needs
    // another clear. The trace lambda runs after the clear and therefore uses only the handle, not
    // the task.
    return driver_call(
        {Fn::DAQmxClearTask, taskHandle}, [&](Sim &s, Held &held) { return op_clear(s, held, taskHandle); },
        [&](TraceLine &line, Sim &) { line.handle(taskHandle); });
}

DAQMX_EXPORT int32 DAQMX_CALL DAQmxGetExtendedErrorInfo(char errorString[], uInt32 bufferSize)
{
    // Works even when a setting is refused, because checked_call exempts it from that check. A
    // null buffer or size 0 returns the room needed with the terminator, so a text of 20 bytes
    // gives 21.
    return driver_call(
        {Fn::DAQmxGetExtendedErrorInfo}, [&](Sim &, Held &) { return op_error_info(errorString, bufferSize); },
        [&](TraceLine &line, Sim &) {
            // Runs after the copy, so the buffer already holds what the caller will read.
            line.stored_text(errorString, bufferSize);
            line.unsigned_integer(bufferSize);
        });
}

}  // extern "C"
