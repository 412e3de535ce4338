// Single-point output: a software-timed task that the host opens, writes
// four levels to as often as it likes, and closes.
#define AOQUAD_NO_MAIN
#include "aoquad.h"

#include "task_setup.h"

#include <cstdint>
#include <cstdio>

namespace aoquad::console_output {
namespace {

// One scan of four levels, written at once: auto-start, a 10 s limit.
int32 writeLevels(const driver::Api &api, TaskHandle task, const float64 *levels)
{
    return api.DAQmxWriteAnalogF64(task, 1, 1, 10.0, DAQmx_Val_GroupByScanNumber, levels,
                                   nullptr, nullptr);
}

// The open's self-test repeats only while the driver answers exactly 1.
bool whileExactlyOne(int32 status) { return status == 1; }

void printHandleLine(TaskHandle task)
{
    // A decimal integer at least two columns wide; a handle wider than 32
    // bits keeps all its digits.
    char text[32];
    std::snprintf(text, sizeof text, "%2lld\n",
                  static_cast<long long>(reinterpret_cast<std::intptr_t>(task)));
    std::printf("checking >>> %s\n", text);
}

// The driver's part of the open; returns the first negative status of an
// examined call with `task` still set for the epilogue.
int32 openOnChassis(const driver::Api &api, TaskHandle &task, const float64 *levels)
{
    selfTestChassis(api, whileExactlyOne);
    int32 status = api.DAQmxCreateTask(kTaskName, &task);
    if (status < 0)
        return status;
    printHandleLine(task);
    status = createVoltageChannels(api, task);
    if (status < 0)
        return status;
    // The task stays software-timed: no clock and no buffer between these.
    std::printf("checking >>> %s\n", "before clktiming");
    std::printf("checking >>> %s\n", "after clktiming");
    std::printf("checking >>> %s\n", "before buffering");
    std::printf("checking >>> %s\n", "after buffering");
    status = writeLevels(api, task, levels);
    if (status < 0)
        return status;
    status = api.DAQmxStartTask(task);
    if (status < 0)
        return status;
    printHandleLine(task);
    return status;
}

// Kept out of line so that the write's own path stays short: hosts call it
// in tight loops.
[[gnu::cold, gnu::noinline]] int32 failWrite(int32 status, TaskHandle task)
{
    runErrorEpilogue(driver::api(), status, task);
    return 1;
}

[[gnu::cold, gnu::noinline]] int32 refuseNullLevels()
{
    refuseArgument("Invalid argument: levels array is NULL");
    return 1;
}

}  // namespace
}  // namespace aoquad::console_output

using namespace aoquad::console_output;

extern "C" {

TaskHandle aoquad_play_4ch_init_ptp(float64, const float64 *levels)
{
    if (levels == nullptr) {
        refuseNullLevels();
        return nullptr;
    }
    const aoquad::driver::Api &api = aoquad::driver::api();
    TaskHandle task = nullptr;
    const int32 status = openOnChassis(api, task, levels);
    if (status < 0) {
        runErrorEpilogue(api, status, task);
        return nullptr;
    }
    return task;
}

int32 aoquad_play_4ch_ptp(TaskHandle taskHandle, const float64 *levels)
{
    if (levels == nullptr)
        return refuseNullLevels();
    const int32 status = writeLevels(aoquad::driver::api(), taskHandle, levels);
    return status >= 0 ? 0 : failWrite(status, taskHandle);
}

int32 aoquad_play_4ch_stop_ptp(TaskHandle taskHandle)
{
    const aoquad::driver::Api &api = aoquad::driver::api();
    int32 status = api.DAQmxStopTask(taskHandle);
    if (status >= 0)
        status = api.DAQmxClearTask(taskHandle);
    if (status >= 0)
        return 0;
    runErrorEpilogue(api, status, taskHandle);
    return 1;
}

}  // extern "C"
