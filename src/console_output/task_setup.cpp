#include "task_setup.h"

#include "common/monotonic_clock.h"

#include <cstdio>

namespace aoquad::console_output {
namespace {

// A chassis that still fails its self-test after this long is reported.
constexpr double kSelfTestPatienceSeconds = 3.0;
constexpr int kSelfTestMaxAttempts = 1000;

void promptAndReadOneCharacter()
{
    std::puts("End of program, press Enter key to quit");
    // With standard output on a pipe or a file the prompt would otherwise
    // stay in the buffer while the read blocks.
    std::fflush(stdout);
    std::getchar();
}

}  // namespace

int32 createVoltageChannels(const driver::Api &api, TaskHandle task)
{
    return api.DAQmxCreateAOVoltageChan(task, kChannelList, "", kMinVolts, kMaxVolts,
                                        DAQmx_Val_Volts, "");
}

int32 selfTestDevice(const driver::Api &api, const char *device, bool (*retry)(int32 status))
{
    const double deadline = monotonicSeconds() + kSelfTestPatienceSeconds;
    int32 status = api.DAQmxSelfTestDevice(device);
    for (int attempt = 1; retry(status) && attempt < kSelfTestMaxAttempts &&
                          monotonicSeconds() < deadline;
         ++attempt)
        status = api.DAQmxSelfTestDevice(device);
    return status;
}

int32 selfTestChassis(const driver::Api &api, bool (*retry)(int32 status))
{
    return selfTestDevice(api, kChassisName, retry);
}

void runErrorEpilogue(const driver::Api &api, int32 status, TaskHandle task)
{
    // Zero-filled here rather than at the function's entry: nothing reads it
    // before this point, and the success path stays free of the cost.
    char errorText[kErrorTextSize] = {};
    if (status < 0)
        api.DAQmxGetExtendedErrorInfo(errorText, kErrorTextSize);
    if (task != nullptr) {
        api.DAQmxStopTask(task);
        api.DAQmxClearTask(task);
    }
    if (status < 0)
        std::printf("DAQmx Error: %s\n", errorText);
    promptAndReadOneCharacter();
}

void refuseArgument(const char *line)
{
    std::puts(line);
    promptAndReadOneCharacter();
}

}  // namespace aoquad::console_output
