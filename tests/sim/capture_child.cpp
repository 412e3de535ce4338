// Plays one generation with capture on, then leaves as a crashing host
// would: no cleanup, no static destructors, nothing flushed by the exit.
#include "daqmx_api.h"
#include "daqmxsim.h"

#include <cstdlib>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 2 || daqmxsim_set_time_scale(0) != 0 || daqmxsim_set_capture(argv[1]) != 0)
        return 2;
    TaskHandle task = nullptr;
    std::vector<double> block(4 * 25);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = -0.5 + 0.01 * static_cast<double>(i);
    const bool ok = DAQmxCreateTask("task1", &task) == 0 &&
                    DAQmxCreateAOVoltageChan(task, DAQMXSIM_CHASSIS "Mod1/ao0:3", "", -1, 1, DAQmx_Val_Volts, "") == 0 &&
                    DAQmxCfgSampClkTiming(task, "", 1000, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 25) == 0 &&
                    DAQmxWriteAnalogF64(task, 25, 0, -1, 1, block.data(), nullptr, nullptr) == 0 &&
                    DAQmxStartTask(task) == 0 && DAQmxWaitUntilTaskDone(task, -1) == 0;
    std::_Exit(ok ? 0 : 1);
}
