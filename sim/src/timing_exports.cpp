// The driver functions of timing and start triggers, exported signals and
// unscaled writes that take fixed arguments (stdcall on 32-bit Windows).
// Traced as the others are.
#include "attributes.h"
#include "driver_call.h"

using namespace daqmxsim;

namespace {

int32 reset_task_object(Fn fn, AttributeObject object, TaskHandle task, int32 id)
{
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

}  // extern "C"
