// The driver functions around the attribute API that the driver vendor's
// Python package calls: the scalar write, the every-N-samples event and
// the runtime environment. Traced as the others are.
#include "driver_call.h"
#include "every_n_event.h"

using namespace daqmxsim;

namespace {

// One value to a one-channel task, as a write of one scan.
int32 op_write_scalar(Sim &s, Held &held, TaskHandle handle, bool32 auto_start, float64 timeout, float64 value)
{
    const auto task = s.tasks.find(handle);
    if (!task)
        return invalid_task();
    if (task->channels.size() > 1)
        return fail(-200524, task->name,
                    "Number of Channels in Task: " + std::to_string(task->channels.size()) +
                        "\nNumber of Channels in Data: 1");
    return op_write(s, held, handle, 1, auto_start, timeout, DAQmx_Val_GroupByChannel, &value, nullptr);
}

}  // namespace

extern "C" {

DAQMX_EXPORT int32 DAQMX_CALL DAQmxWriteAnalogScalarF64(TaskHandle taskHandle, bool32 autoStart, float64 timeout,
                                                        float64 value, bool32 *reserved)
{
    return driver_call(
        {Fn::DAQmxWriteAnalogScalarF64, taskHandle},
        [&](Sim &s, Held &held) { return op_write_scalar(s, held, taskHandle, autoStart, timeout, value); },
        [&](TraceLine &line, Sim &) {
            line.handle(taskHandle).unsigned_integer(autoStart).number(timeout).number(value).pointer(reserved);
        });
}

DAQMX_EXPORT int32 DAQMX_CALL DAQmxRegisterEveryNSamplesEvent(TaskHandle taskHandle, int32 everyNsamplesEventType,
                                                              uInt32 nSamples, uInt32 options,
                                                              DAQmxEveryNSamplesEventCallbackPtr callbackFunction,
                                                              void *callbackData)
{
    return driver_call(
        {Fn::DAQmxRegisterEveryNSamplesEvent, taskHandle},
        [&](Sim &s, Held &) {
            return op_register_every_n(s, taskHandle, everyNsamplesEventType, nSamples, options, callbackFunction,
                                       callbackData);
        },
        [&](TraceLine &line, Sim &) {
            line.handle(taskHandle).integer(everyNsamplesEventType).unsigned_integer(nSamples);
            line.unsigned_integer(options).function(callbackFunction != nullptr).pointer(callbackData);
        });
}

// The client names itself; a simulation has nothing to do with it.
DAQMX_EXPORT int32 DAQMX_CALL DAQmxSetRuntimeEnvironment(const char environment[], const char environmentVersion[],
                                                         const char reserved1[], const char reserved2[])
{
    return driver_call(
        {Fn::DAQmxSetRuntimeEnvironment}, [](Sim &, Held &) { return 0; },
        [&](TraceLine &line, Sim &) { line.text(environment).text(environmentVersion).text(reserved1).text(reserved2); });
}

}  // extern "C"
