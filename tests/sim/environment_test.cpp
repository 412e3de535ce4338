// Settings from the environment, read once at the first call. A process of
// its own: nothing may call the simulator before the variables are set.
#include "sim_fixture.h"

#include <cstdio>
#include <cstdlib>

namespace {

void setVariable(const char *name, const char *value)
{
#ifdef _WIN32
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

TEST(EnvironmentTest, SettingsThatCannotBeUsedFailEveryCallUntilOverridden)
{
    const std::string trace = tempFile("environment_trace.txt");
    const std::string capture = tempFile("environment_capture.wav");
    std::remove(trace.c_str());
    std::remove(capture.c_str());
    setVariable("DAQMXSIM_TIME_SCALE", "fast");
    setVariable("DAQMXSIM_TRACE", trace.c_str());
    setVariable("DAQMXSIM_FAIL", "DAQmxSelfTestDevice#2");
    setVariable("DAQMXSIM_CAPTURE", capture.c_str());
    const std::string no_timeline = tempFile("no-such-dir") + "/timeline.csv";
    setVariable("DAQMXSIM_TIMELINE", no_timeline.c_str());

    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), -209800);
    EXPECT_EQ(errorText(), "Simulated driver: DAQMXSIM_TIME_SCALE=\"fast\" cannot be used: the time scale is a number "
                           "of 0 or more.\n\nStatus Code: -209800");
    // Read once: what the environment says now no longer counts.
    setVariable("DAQMXSIM_TIME_SCALE", "0");
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), -209800);
    ASSERT_EQ(daqmxsim_set_time_scale(0), 0);
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), -209800);
    EXPECT_EQ(errorText(), "Simulated driver: the fault rule \"DAQmxSelfTestDevice#2\" from DAQMXSIM_FAIL cannot be "
                           "parsed: no '=STATUS'.\n\nStatus Code: -209800");
    ASSERT_EQ(daqmxsim_set_fail("DAQmxSelfTestDevice#6=-200020"), 0);
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), -209800);
    EXPECT_EQ(errorText(), "Simulated driver: DAQMXSIM_TIMELINE=\"" + no_timeline +
                               "\" cannot be used: the file cannot be opened for writing.\n\nStatus Code: -209800");
    const std::string timeline = tempFile("environment_timeline.csv");
    ASSERT_EQ(daqmxsim_set_timeline(timeline.c_str()), 0);
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), 0);
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), -200020);

    // The trace and the capture came from the environment too.
    TaskHandle task = nullptr;
    const double block[8] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8};
    ASSERT_EQ(DAQmxCreateTask("task1", &task), 0);
    ASSERT_EQ(DAQmxCreateAOVoltageChan(task, ALL_OUTPUTS, "", -1, 1, DAQmx_Val_Volts, ""), 0);
    ASSERT_EQ(DAQmxCfgSampClkTiming(task, "", 100, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 2), 0);
    ASSERT_EQ(DAQmxWriteAnalogF64(task, 2, 1, -1, 1, block, nullptr, nullptr), 0);
    ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    EXPECT_EQ(readFile(capture).size(), 58u + sizeof block);
    const std::string lines = readFile(trace);
    EXPECT_EQ(lines.rfind("DAQmxSelfTestDevice(\"" CHASSIS "\") = -209800\n", 0), 0u) << lines;
    EXPECT_NE(lines.find("\ndone(#1, 0)\n"), std::string::npos) << lines;

    daqmxsim_set_trace(nullptr);
    daqmxsim_set_capture(nullptr);
    daqmxsim_set_timeline(nullptr);
    std::remove(timeline.c_str());
    std::remove(trace.c_str());
    std::remove(capture.c_str());
}

}  // namespace
