// The driver functions of timing and start triggers, exported signals and
// unscaled writes that take fixed arguments (stdcall on 32-bit Windows).
// Traced as the others are.
#include "attributes.h"
#include "driver_call.h"
#include "triggers.h"

using namespace daqmxsim;

namespace {

// Shared body of the two reset functions below, which differ only in the traced function and the
// kind of object the attribute belongs to. The first lambda does the work and the second writes
// the arguments to the trace.
int32 reset_task_object(Fn fn, AttributeObject object, TaskHandle task, int32 id)
{
    // The id goes through uInt32 before hex_integer widens it to 64 bits: without that a negative
    // id would be sign-extended, -1 giving sixteen F digits, not eight.
    return driver_call(
        {fn, task}, [&](Sim &s, Held &) { return op_reset_attribute(s, {object, task}, id); },
        [&](TraceLine &line, Sim &) { line.handle(task).hex_integer(static_cast<uInt32>(id)); });
}

}  // namespace

extern "C" {

DAQMX_EXPORT int32 DAQMX_CALL DAQmxResetTimingAttribute(TaskHandle taskHandle, int32 attribute)
{
    return reset_task_object(Fn::DAQmxResetTimingAttribute, AttributeObject::Timing, taskHandle, attribute);
}

DAQMX_EXPORT int32 DAQMX_CALL DAQmxResetTrigAttribute(TaskHandle taskHandle, int32 attribute)
{
    return reset_task_object(Fn::DAQmxResetTrigAttribute, AttributeObject::Trigger, taskHandle, attribute);
}

// A null source reaches both lambdas: the operation refuses it with -200604 and the trace shows
// NULL.
DAQMX_EXPORT int32 DAQMX_CALL DAQmxCfgDigEdgeStartTrig(TaskHandle taskHandle, const char triggerSource[],
                                                       int32 triggerEdge)
{
    return driver_call(
        {Fn::DAQmxCfgDigEdgeStartTrig, taskHandle},
        [&](Sim &s, Held &) { return op_cfg_dig_edge_start_trig(s, taskHandle, triggerSource, triggerEdge); },
        [&](TraceLine &line, Sim &) { line.handle(taskHandle).text(triggerSource).integer(triggerEdge); });
}

// Takes away only the start trigger's use; its source and edge stay in the task.
DAQMX_EXPORT int32 DAQMX_CALL DAQmxDisableStartTrig(TaskHandle taskHandle)
{
    return driver_call(
        {Fn::DAQmxDisableStartTrig, taskHandle}, [&](Sim &s, Held &) { return op_disable_start_trig(s, taskHandle); },
        [&](TraceLine &line, Sim &) { line.handle(taskHandle); });
}

// The operation checks its arguments and changes nothing in the task, so a success leaves only the
// trace line behind.
DAQMX_EXPORT int32 DAQMX_CALL DAQmxExportSignal(TaskHandle taskHandle, int32 signalID, const char outputTerminal[])
{
    return driver_call(
        {Fn::DAQmxExportSignal, taskHandle},
        [&](Sim &s, Held &) { return op_export_signal(s, taskHandle, signalID, outputTerminal); },
        [&](TraceLine &line, Sim &) { line.handle(taskHandle).integer(signalID).text(outputTerminal); });
}

}  // extern "C"
