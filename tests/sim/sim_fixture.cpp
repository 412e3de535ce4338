/*
 * Gives each SimTest test a simulator in a known state, puts shared settings back afterwards, and
 * wraps the driver calls that tests repeat. The task builders stack: makeTimedTask and
 * makeStreamTask start from makeTask, then add a clock and a buffer. Builders check their calls
 * with EXPECT and return the handle even after a failure, while write and writeScans hand the
 * driver's status to the test to judge.
 */
#include "sim_fixture.h"

#include "daqmx_attribute_api.h"

#include <cstdio>

std::string errorText()
{
    char text[4096] = {};
    DAQmxGetExtendedErrorInfo(text, sizeof text);
    return text;
}

std::string taskError(const std::string &message, const std::string &task, int32 status)
{
    return message + "\n\nTask Name: " + task + "\n\nStatus Code: " + std::to_string(status);
}

// A failed ASSERT leaves SetUp at once; googletest then skips the test body but still runs
// TearDown.
void SimTest::SetUp()
{
    ASSERT_EQ(daqmxsim_reset(), 0);
    ASSERT_EQ(daqmxsim_set_time_scale(0.0), 0);
    ASSERT_EQ(daqmxsim_set_latency(0.0), 0);
    ASSERT_EQ(daqmxsim_set_wait_wakes(1), 0);
    ASSERT_EQ(daqmxsim_set_trace(nullptr), 0);
    ASSERT_EQ(daqmxsim_set_capture(nullptr), 0);
}

void SimTest::TearDown()
{
    // Trace and capture go off before the loop below removes the files they may be writing.
    daqmxsim_set_trace(nullptr);
    daqmxsim_set_capture(nullptr);
    daqmxsim_set_devices(nullptr);
    daqmxsim_set_triggers(nullptr);
    // The shift needs the 64-bit type: 16 << 30 is 2^34, too large for a 32-bit int.
    daqmxsim_set_capture_limit(std::uint64_t{16} << 30);
    for (const std::string &file : files_)
        std::remove(file.c_str());
}

std::string SimTest::tempPath(const std::string &what)
{
    const std::string path = testTempFile(what);
    // Removes a leftover from an earlier run; the path is registered even though no file exists
    // yet.
    std::remove(path.c_str());
    files_.push_back(path);
    return path;
}

void SimTest::startTrace()
{
    trace_ = tempPath("trace.txt");
    ASSERT_EQ(daqmxsim_set_trace(trace_.c_str()), 0);
}

std::vector<std::string> SimTest::traceLines() const { return splitLines(readFile(trace_)); }

std::vector<double> SimTest::outputs() const
{
    double levels[4] = {};
    EXPECT_EQ(daqmxsim_get_outputs(levels), 0);
    return {levels[0], levels[1], levels[2], levels[3]};
}

TaskHandle SimTest::makeTask(const char *name, double min, double max)
{
    TaskHandle task = nullptr;
    EXPECT_EQ(DAQmxCreateTask(name, &task), 0);
    EXPECT_EQ(DAQmxCreateAOVoltageChan(task, ALL_OUTPUTS, "", min, max, DAQmx_Val_Volts, ""), 0);
    return task;
}

TaskHandle SimTest::makeTimedTask(std::uint64_t scans, double rate, const char *name)
{
    TaskHandle task = makeTask(name);
    EXPECT_EQ(DAQmxCfgSampClkTiming(task, "", rate, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, scans), 0);
    EXPECT_EQ(DAQmxCfgOutputBuffer(task, static_cast<uInt32>(scans)), 0);
    return task;
}

TaskHandle SimTest::makeStreamTask(std::uint64_t total, std::uint32_t buffer, double rate, const char *name)
{
    TaskHandle task = makeTask(name);
    EXPECT_EQ(DAQmxCfgSampClkTiming(task, "", rate, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, total), 0);
    EXPECT_EQ(DAQmxCfgOutputBuffer(task, buffer), 0);
    EXPECT_EQ(DAQmxSetWriteRegenMode(task, DAQmx_Val_DoNotAllowRegen), 0);
    return task;
}

// The division drops an incomplete last scan: 10 values are sent as 2 scans of 4.
int32 SimTest::write(TaskHandle task, const std::vector<double> &values, int32 *written, double timeout)
{
    return DAQmxWriteAnalogF64(task, static_cast<int32>(values.size() / 4), 0, timeout, DAQmx_Val_GroupByScanNumber,
                               values.data(), written, nullptr);
}

uInt64 generatedScans(TaskHandle task)
{
    uInt64 scans = 0;
    EXPECT_EQ(DAQmxGetWriteTotalSampPerChanGenerated(task, &scans), 0);
    return scans;
}

// Values run on across channels: with four, scan 2, channel 3 is index 11, so 0.0011.
std::vector<double> ramp(std::uint64_t scans, std::size_t channels)
{
    std::vector<double> values(scans * channels);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = 1e-4 * static_cast<double>(i);
    return values;
}

TaskHandle makeTaskOn(const char *name, const char *channels)
{
    TaskHandle task = nullptr;
    EXPECT_EQ(DAQmxCreateTask(name, &task), 0);
    EXPECT_EQ(DAQmxCreateAOVoltageChan(task, channels, "", -10.0, 10.0, DAQmx_Val_Volts, ""), 0) << errorText();
    return task;
}

int32 writeScans(TaskHandle task, const std::vector<double> &values, std::size_t channels)
{
    return DAQmxWriteAnalogF64(task, static_cast<int32>(values.size() / channels), 0, DAQmx_Val_WaitInfinitely,
                               DAQmx_Val_GroupByScanNumber, values.data(), nullptr, nullptr);
}

std::string deviceNames()
{
    char names[1024] = "";
    const int32 status = DAQmxGetSystemInfoAttribute(DAQmx_Sys_DevNames, names, static_cast<uInt32>(sizeof names));
    // A failure becomes text, so a test comparing names shows the status code.
    return status == 0 ? std::string(names) : "status " + std::to_string(status);
}

std::vector<int32> DoneSeen::get()
{
    // The copy returned is made before the lock is released, so a callback cannot change it
    // midway.
    std::lock_guard<std::mutex> hold(mutex);
    return statuses;
}

// The DoneSeen passed as data must outlive the task's last callback.
int32 DAQMX_CALLBACK recordDone(TaskHandle, int32 status, void *data)
{
    auto *seen = static_cast<DoneSeen *>(data);
    std::lock_guard<std::mutex> hold(seen->mutex);
    seen->statuses.push_back(status);
    return 0;
}
