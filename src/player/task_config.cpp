/*
 * Turns a TaskPlan into a configured driver task and reads back the rate its clock really has.
 * out.driver answers true for a failure, so the steps are negated and chained with &&: the first
 * one that fails ends the configuration, with its message in out. The trigger comes last, once the
 * task, its clock and its buffer are set.
 */
#include "task_config.h"

#include "common/number_text.h"

#include <cinttypes>

namespace aoquad::player {
namespace {

// A plan without a terminal succeeds before any driver function is looked at, so a driver that
// lacks the trigger function can still play untriggered.
bool configureTrigger(const driver::Binding &binding, const StartTrigger &trigger,
                      TaskHandle task, Outcome &out)
{
    if (!trigger.enabled())
        return true;
    if (binding.optional.DAQmxCfgDigEdgeStartTrig == nullptr) {
        out.own(AOQUAD_ERROR_DRIVER_MISSING,
                "The driver function DAQmxCfgDigEdgeStartTrig is missing from %s: no start "
                "trigger can be set",
                binding.path);
        return false;
    }
    const int32 edge = trigger.falling ? AOQUAD_DAQMX_EDGE_FALLING : AOQUAD_DAQMX_EDGE_RISING;
    return !out.driver(binding, binding.optional.DAQmxCfgDigEdgeStartTrig(task, trigger.terminal, edge),
                       "Setting the start trigger to the %s edge on %s (DAQmxCfgDigEdgeStartTrig)",
                       trigger.falling ? "falling" : "rising", trigger.terminal);
}

}  // namespace

// DAQmxSetWriteRegenMode is called without a null check, so requireHostFunctions must have
// succeeded on this binding before.
bool configureTask(const driver::Binding &binding, const TaskPlan &plan, TaskHandle &task,
                   Outcome &out)
{
    const driver::Api &api = binding.api;
    // A total of 5000 takes the finite branch and gives the clock 5000 scans. kUntilStopped takes
    // the continuous branch, which passes clockScans instead, so the marker INT64_MAX never
    // reaches the driver as a count.
    const bool finite = plan.total != kUntilStopped;
    const NumberText rate = exactNumber(plan.rate);
    return createOutputTask(binding, plan.name, plan.channels, task, out) &&
           !out.driver(binding,
                       binding.host.DAQmxSetWriteRegenMode(
                           task, plan.regenerate ? DAQmx_Val_AllowRegen : DAQmx_Val_DoNotAllowRegen),
                       plan.regenerate
                           ? "Letting the driver regenerate the waveform (DAQmxSetWriteRegenMode)"
                           : "Turning regeneration off (DAQmxSetWriteRegenMode)") &&
           (finite ? !out.driver(binding,
                                 api.DAQmxCfgSampClkTiming(task, "", plan.rate, DAQmx_Val_Rising,
                                                           DAQmx_Val_FiniteSamps,
                                                           static_cast<uInt64>(plan.total)),
                                 "Setting the sample clock to %s scans/s for %" PRId64
                                 " scans (DAQmxCfgSampClkTiming)",
                                 rate.text, plan.total)
                   : !out.driver(binding,
                                 api.DAQmxCfgSampClkTiming(task, "", plan.rate, DAQmx_Val_Rising,
                                                           DAQmx_Val_ContSamps,
                                                           static_cast<uInt64>(plan.clockScans)),
                                 "Setting the sample clock to %s scans/s, continuous "
                                 "(DAQmxCfgSampClkTiming)",
                                 rate.text)) &&
           (plan.bufferScans == 0 ||
            !out.driver(binding,
                        api.DAQmxCfgOutputBuffer(task, static_cast<uInt32>(plan.bufferScans)),
                        "Sizing the output buffer to %" PRId64 " scans (DAQmxCfgOutputBuffer)",
                        plan.bufferScans)) &&
           configureTrigger(binding, plan.trigger, task, out);
}

bool readActualRate(const driver::Binding &binding, TaskHandle task, float64 asked,
                    float64 &rate, Outcome &out)
{
    // Set before anything can fail, so that the caller has a usable rate on every path, a false
    // return included.
    rate = asked;
    if (binding.optional.DAQmxGetTimingAttribute == nullptr)
        return true;
    float64 actual = 0;
    if (out.driver(binding,
                   binding.optional.DAQmxGetTimingAttribute(task, AOQUAD_DAQMX_SAMPLE_CLOCK_RATE,
                                                            &actual),
                   "Reading the rate the sample clock runs at (DAQmxGetTimingAttribute)"))
        return false;
    // Asked for 30000 and told 30003, the caller gets 30003; a report of 0 leaves it at 30000.
    if (actual > 0)
        rate = actual;
    return true;
}

}  // namespace aoquad::player
