// The driver functions of streaming output, task state and driver
// information, which the host interface uses. Traced as the others are.
#include "driver_call.h"
#include "every_n_event.h"

using namespace daqmxsim;

extern "C" {

// The first lambda does the work, the second adds the arguments to the trace line. Held stays
// unnamed where the operation has no need to release the lock.
DAQMX_EXPORT int32 DAQMX_CALL DAQmxSetWriteRegenMode(TaskHandle taskHandle, int32 data)
{
    return driver_call(
        {Fn::DAQmxSetWriteRegenMode, taskHandle}, [&](Sim &s, Held &) { return op_set_regen_mode(s, taskHandle, data); },
        [&](TraceLine &line, Sim &) { line.handle(taskHandle).integer(data); });
}

// The trace gets the pointer rather than a value, since the count exists only once the operation
// has stored it.
DAQMX_EXPORT int32 DAQMX_CALL DAQmxGetWriteSpaceAvail(TaskHandle taskHandle, uInt32 *data)
{
    return driver_call(
        {Fn::DAQmxGetWriteSpaceAvail, taskHandle},
        [&](Sim &s, Held &) { return op_space_available(s, taskHandle, data); },
        [&](TraceLine &line, Sim &) { line.handle(taskHandle).out_unsigned(data); });
}

// The count has 64 bits, unlike the space count above: at 100000 scans a second, 32 bits would
// wrap after about 12 hours.
DAQMX_EXPORT int32 DAQMX_CALL DAQmxGetWriteTotalSampPerChanGenerated(TaskHandle taskHandle, uInt64 *data)
{
    return driver_call(
        {Fn::DAQmxGetWriteTotalSampPerChanGenerated, taskHandle},
        [&](Sim &s, Held &) { return op_total_generated(s, taskHandle, data); },
        [&](TraceLine &line, Sim &) { line.handle(taskHandle).out_unsigned(data); });
}

// The operation is not given the lock object, so this is a poll: unlike op_wait, it cannot release
// the lock to wait for the generation's end.
DAQMX_EXPORT int32 DAQMX_CALL DAQmxIsTaskDone(TaskHandle taskHandle, bool32 *isTaskDone)
{
    return driver_call(
        {Fn::DAQmxIsTaskDone, taskHandle}, [&](Sim &s, Held &) { return op_is_done(s, taskHandle, isTaskDone); },
        [&](TraceLine &line, Sim &) { line.handle(taskHandle).out_unsigned(isTaskDone); });
}

DAQMX_EXPORT int32 DAQMX_CALL DAQmxTaskControl(TaskHandle taskHandle, int32 action)
{
    return driver_call(
        {Fn::DAQmxTaskControl, taskHandle},
        [&](Sim &s, Held &held) {
            // The action must run first: it ends the generation whose callback is then waited for.
            const int32 status = op_task_control(s, taskHandle, action);
            // After a stop or an abort the generation's thread may still be in the host's every-N
            // callback; other actions return their status directly.
            const bool stops = action == DAQmx_Val_Task_Stop || action == DAQmx_Val_Task_Abort;
            return stops ? wait_for_every_n_callback(s, held, taskHandle, status) : status;
        },
        [&](TraceLine &line, Sim &) { line.handle(taskHandle).integer(action); });
}

DAQMX_EXPORT int32 DAQMX_CALL DAQmxGetErrorString(int32 errorCode, char errorString[], uInt32 bufferSize)
{
    return driver_call(
        {Fn::DAQmxGetErrorString}, [&](Sim &, Held &) { return op_error_string(errorCode, errorString, bufferSize); },
        [&](TraceLine &line, Sim &) {
            // bufferSize goes in twice: with the buffer it bounds, and as an argument of its own.
            line.integer(errorCode).stored_text(errorString, bufferSize).unsigned_integer(bufferSize);
        });
}

DAQMX_EXPORT int32 DAQMX_CALL DAQmxGetSysNIDAQMajorVersion(uInt32 *data)
{
    return driver_call(
        {Fn::DAQmxGetSysNIDAQMajorVersion}, [&](Sim &, Held &) { return op_driver_version(VersionPart::Major, data); },
        [&](TraceLine &line, Sim &) { line.out_unsigned(data); });
}

DAQMX_EXPORT int32 DAQMX_CALL DAQmxGetSysNIDAQMinorVersion(uInt32 *data)
{
    return driver_call(
        {Fn::DAQmxGetSysNIDAQMinorVersion}, [&](Sim &, Held &) { return op_driver_version(VersionPart::Minor, data); },
        [&](TraceLine &line, Sim &) { line.out_unsigned(data); });
}

DAQMX_EXPORT int32 DAQMX_CALL DAQmxGetDevProductType(const char device[], char *data, uInt32 bufferSize)
{
    return driver_call(
        {Fn::DAQmxGetDevProductType}, [&](Sim &s, Held &) { return op_product_type(s, device, data, bufferSize); },
        [&](TraceLine &line, Sim &) {
            line.text(device).stored_text(data, bufferSize).unsigned_integer(bufferSize);
        });
}

DAQMX_EXPORT int32 DAQMX_CALL DAQmxGetDevIsSimulated(const char device[], bool32 *data)
{
    return driver_call(
        {Fn::DAQmxGetDevIsSimulated}, [&](Sim &s, Held &) { return op_is_simulated(s, device, data); },
        [&](TraceLine &line, Sim &) { line.text(device).out_unsigned(data); });
}

}  // extern "C"
