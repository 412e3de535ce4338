/*
 * Carries a task through creation, halting, stopping and clearing, and reads its progress. Most
 * statuses go through out.driver, whose true answer means a failure and picks the next step;
 * readGenerated hands the raw status to its caller instead. The host functions are called
 * unchecked here, so requireHostFunctions has to succeed first.
 */
#include "task_driver.h"

#include "common/number_text.h"

namespace aoquad::player {

bool requireHostFunctions(const driver::Binding &binding, Outcome &out)
{
    const char *missing = nullptr;
    // The optional functions are not tested here: the code that uses them checks for them itself.
    if (binding.host.DAQmxSetWriteRegenMode == nullptr)
        missing = "DAQmxSetWriteRegenMode";
    else if (binding.host.DAQmxGetWriteTotalSampPerChanGenerated == nullptr)
        missing = "DAQmxGetWriteTotalSampPerChanGenerated";
    else if (binding.host.DAQmxIsTaskDone == nullptr)
        missing = "DAQmxIsTaskDone";
    else if (binding.host.DAQmxTaskControl == nullptr)
        missing = "DAQmxTaskControl";
    if (missing == nullptr)
        return true;
    out.own(AOQUAD_ERROR_DRIVER_MISSING, "The driver function %s is missing from %s", missing,
            binding.path);
    return false;
}

bool createOutputTask(const driver::Binding &binding, const char *name,
                      const ChannelSet &channels, TaskHandle &task, Outcome &out)
{
    const driver::Api &api = binding.api;
    // The channels need the handle that the first call writes, so a failed creation skips them.
    // The exactNumber temporaries live until the end of the whole expression, which keeps their
    // text valid while out.driver runs.
    return !out.driver(binding, api.DAQmxCreateTask(name, &task),
                       "Creating the task %s (DAQmxCreateTask)", name) &&
           !out.driver(binding,
                       api.DAQmxCreateAOVoltageChan(task, channels.physical, "",
                                                    channels.minVolts, channels.maxVolts,
                                                    DAQmx_Val_Volts, ""),
                       "Creating the channels %s from %s to %s V (DAQmxCreateAOVoltageChan)",
                       channels.physical, exactNumber(channels.minVolts).text,
                       exactNumber(channels.maxVolts).text);
}

void clearTask(const driver::Binding &binding, TaskHandle task, Outcome &out)
{
    const int32 status = binding.api.DAQmxClearTask(task);
    // The retry's status is dropped, so out is told of the first failure even when the second
    // attempt succeeds.
    if (out.driver(binding, status, "Clearing the task (DAQmxClearTask)"))
        binding.api.DAQmxClearTask(task);
}

void stopTask(const driver::Binding &binding, TaskHandle task, Outcome &out)
{
    out.driver(binding, binding.api.DAQmxStopTask(task), "Stopping the task (DAQmxStopTask)");
}

void haltTask(const driver::Binding &binding, TaskHandle task, Outcome &out)
{
    if (out.driver(binding, binding.host.DAQmxTaskControl(task, DAQmx_Val_Task_Abort),
                   "Aborting the generation (DAQmxTaskControl)"))
        out.driver(binding, binding.api.DAQmxStopTask(task),
                   "Stopping the generation (DAQmxStopTask)");
}

void stopAndClearTask(const driver::Binding &binding, TaskHandle task, Outcome &out)
{
    stopTask(binding, task, out);
    clearTask(binding, task, out);
}

int32 readGenerated(const driver::Binding &binding, TaskHandle task, std::int64_t &generated)
{
    uInt64 total = 0;
    const int32 status = binding.host.DAQmxGetWriteTotalSampPerChanGenerated(task, &total);
    // A positive status is a warning and still comes with a count; a negative one keeps the
    // caller's previous count.
    if (status >= 0)
        generated = static_cast<std::int64_t>(total);
    return status;
}

}  // namespace aoquad::player
