// A host that returns from main while one of its threads sleeps in a slow
// driver call and another is blocked in a wait that nothing will end: its
// exit must neither wait for them nor crash.
#include "daqmx_api.h"
#include "daqmxsim.h"

#include <chrono>
#include <thread>
#include <vector>

int main()
{
    TaskHandle task = nullptr;
    std::vector<double> block(4 * 100, 0.1);
    if (daqmxsim_set_time_scale(1) != 0 || daqmxsim_set_wait_wakes(0) != 0 ||
        daqmxsim_set_fail("DAQmxSelfTestDevice#1=10000ms") != 0 || DAQmxCreateTask("task1", &task) != 0 ||
        DAQmxCreateAOVoltageChan(task, DAQMXSIM_CHASSIS "Mod1/ao0:3", "", -1, 1, DAQmx_Val_Volts, "") != 0 ||
        DAQmxCfgSampClkTiming(task, "", 100, DAQmx_Val_Rising, DAQmx_Val_ContSamps, 100) != 0 ||
        DAQmxWriteAnalogF64(task, 100, 1, -1, 1, block.data(), nullptr, nullptr) != 0)
        return 2;
    std::thread([] { DAQmxSelfTestDevice(DAQMXSIM_CHASSIS); }).detach();
    // A continuous generation never ends by itself: after the stop, this
    // wait on the strictest driver never returns.
    std::thread([task] { DAQmxWaitUntilTaskDone(task, -1); }).detach();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (DAQmxStopTask(task) != 0)
        return 3;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}
