// The buffer across a stop and while a generation regenerates: which
// stopped tasks start again with the buffer they had, and where a write to
// a running regenerating task lands. (Bit for bit in the capture: see
// capture_test.cpp.)
#include "sim_fixture.h"

#include "daqmx_attribute_api.h"

#include <chrono>
#include <functional>
#include <thread>

namespace {

std::vector<double> scanOf(const std::vector<double> &values, std::size_t i)
{
    return {values.begin() + 4 * i, values.begin() + 4 * i + 4};
}

uInt32 spaceOf(TaskHandle task)
{
    uInt32 scans = 0;
    EXPECT_EQ(DAQmxGetWriteSpaceAvail(task, &scans), 0);
    return scans;
}

// Values of `scans` scans unlike ramp()'s: -1e-4 * (4 * scan + channel).
std::vector<double> downRamp(std::uint64_t scans)
{
    std::vector<double> values = ramp(scans);
    for (double &v : values)
        v = -v;
    return values;
}

using RegenerationTest = SimTest;

// A buffer that held all its generation's scans plays again from its first
// scan, as written, at the next start: whether the stop came after the end
// or part-way, and for a finite stream that fits its buffer. The last scan
// of 25 from a buffer of 10 is row 4 only when the second run starts at
// row 0.
TEST_F(RegenerationTest, AStoppedTaskWhoseBufferHeldAllItsScansPlaysItAgain)
{
    struct Case {
        const char *what;
        bool regen;
        std::uint64_t total, buffer, written;
        bool part_way;  // stopped part-way (at time scale 1000), else after its end
    };
    const Case cases[] = {
        {"regenerating, stopped after its end", true, 25, 10, 10, false},
        {"regenerating, stopped part-way", true, 25, 10, 10, true},
        {"regenerating fewer scans than its buffer", true, 25, 20, 10, false},
        {"a finite stream within its buffer, after its end", false, 10, 10, 10, false},
        {"a finite stream within its buffer, part-way", false, 8, 10, 8, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TaskHandle task = c.regen ? makeTimedTask(c.total, 10)
                                  : makeStreamTask(c.total, static_cast<uInt32>(c.buffer), 10);
        ASSERT_EQ(DAQmxCfgOutputBuffer(task, static_cast<uInt32>(c.buffer)), 0);
        const std::vector<double> block = ramp(c.written);
        ASSERT_EQ(write(task, block), 0);
        ASSERT_EQ(daqmxsim_set_time_scale(c.part_way ? 1000.0 : 0.0), 0);
        ASSERT_EQ(DAQmxStartTask(task), 0);
        if (!c.part_way) {
            ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
        }
        ASSERT_EQ(DAQmxStopTask(task), 0);
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            ASSERT_EQ(daqmxsim_set_time_scale(0.0), 0);
            ASSERT_EQ(DAQmxStartTask(task), 0) << errorText();
            ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
            EXPECT_EQ(generatedScans(task), c.total);
            EXPECT_EQ(outputs(), scanOf(block, (c.total - 1) % c.written));
            ASSERT_EQ(DAQmxStopTask(task), 0);
        }
        ASSERT_EQ(DAQmxClearTask(task), 0);
    }
}

TEST_F(RegenerationTest, OtherStoppedTasksStartAgainWithAnEmptyBuffer)
{
    // A stream that reused rows of its ring, or a continuous one.
    TaskHandle stream = makeStreamTask(30, 10, 10, "stream");
    TaskHandle continuous = makeStreamTask(30, 10, 10, "continuous");
    ASSERT_EQ(DAQmxCfgSampClkTiming(continuous, "", 10, DAQmx_Val_Rising, DAQmx_Val_ContSamps, 10), 0);
    for (TaskHandle task : {stream, continuous}) {
        ASSERT_EQ(write(task, ramp(10)), 0);
        ASSERT_EQ(DAQmxStartTask(task), 0);
        ASSERT_EQ(write(task, ramp(10)), 0);
        ASSERT_EQ(DAQmxStopTask(task), 0);
        EXPECT_EQ(DAQmxStartTask(task), -200462);
        EXPECT_EQ(spaceOf(task), 10u);
    }
    // A change of configuration drops a kept buffer, and so does a device
    // reset of a running task.
    struct Drop {
        const char *what;
        std::function<int32(TaskHandle)> call;
    };
    const Drop drops[] = {
        {"output buffer", [](TaskHandle t) { return DAQmxCfgOutputBuffer(t, 10); }},
        {"sample clock",
         [](TaskHandle t) { return DAQmxCfgSampClkTiming(t, "", 10, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 10); }},
        {"another channel",
         [](TaskHandle t) { return DAQmxCreateAOVoltageChan(t, MODULE "/ao3", "", -1, 1, DAQmx_Val_Volts, ""); }},
        {"device reset", [](TaskHandle) { return DAQmxResetDevice(MODULE); }},
    };
    ASSERT_EQ(daqmxsim_set_time_scale(1000.0), 0);
    for (const Drop &d : drops) {
        SCOPED_TRACE(d.what);
        TaskHandle task = nullptr;
        ASSERT_EQ(DAQmxCreateTask("dropped", &task), 0);
        ASSERT_EQ(DAQmxCreateAOVoltageChan(task, MODULE "/ao0:2", "", -1, 1, DAQmx_Val_Volts, ""), 0);
        ASSERT_EQ(DAQmxCfgSampClkTiming(task, "", 10, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 10), 0);
        const std::vector<double> values(30, 0.5);
        ASSERT_EQ(DAQmxWriteAnalogF64(task, 10, 0, -1, 1, values.data(), nullptr, nullptr), 0);
        ASSERT_EQ(DAQmxStartTask(task), 0);
        if (std::string(d.what) != "device reset") {
            ASSERT_EQ(DAQmxStopTask(task), 0);
        }
        ASSERT_EQ(d.call(task), 0) << errorText();
        EXPECT_EQ(DAQmxStartTask(task), -200462);
        ASSERT_EQ(DAQmxClearTask(task), 0);
    }
}

TEST_F(RegenerationTest, AWriteAfterTheStopReplacesTheKeptBuffer)
{
    TaskHandle task = makeTimedTask(10, 10);
    const std::vector<double> first = ramp(10);
    ASSERT_EQ(write(task, first), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    // Finished by itself and not stopped: no new start.
    EXPECT_EQ(DAQmxStartTask(task), -200479);
    ASSERT_EQ(DAQmxStopTask(task), 0);
    // The whole buffer is free for a write, which starts at its first row.
    EXPECT_EQ(spaceOf(task), 10u);
    const std::vector<double> second = downRamp(3);
    ASSERT_EQ(write(task, second), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    EXPECT_EQ(outputs(), scanOf(second, 0));  // scan 9 of three regenerated
    // A write refused for a value out of range has written over it too.
    ASSERT_EQ(DAQmxStopTask(task), 0);
    std::vector<double> bad = downRamp(3);
    bad[5] = 2.0;
    EXPECT_EQ(write(task, bad), -200561);
    EXPECT_EQ(DAQmxStartTask(task), -200462);
}

// While a regenerating task runs, a write takes the rows the generation has
// passed since they were last written: at time scale 0 the clock waits for
// the writer, so each write of the whole buffer is one more pass.
TEST_F(RegenerationTest, WritesToARunningRegeneratingTaskAreItsNextPasses)
{
    TaskHandle task = makeTask();
    ASSERT_EQ(DAQmxCfgSampClkTiming(task, "", 10, DAQmx_Val_Rising, DAQmx_Val_ContSamps, 10), 0);
    ASSERT_EQ(write(task, ramp(10)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    EXPECT_EQ(generatedScans(task), 10u);  // one pass before anything else
    EXPECT_EQ(spaceOf(task), 10u);
    const std::vector<double> next = downRamp(10);
    int32 written = 0;
    ASSERT_EQ(write(task, next, &written), 0) << errorText();
    EXPECT_EQ(written, 10);
    EXPECT_EQ(generatedScans(task), 20u);
    ASSERT_EQ(write(task, std::vector<double>(next.begin(), next.begin() + 12)), 0);
    EXPECT_EQ(generatedScans(task), 23u);
    uInt64 position = 0;
    ASSERT_EQ(DAQmxGetWriteAttribute(task, DAQmx_Write_CurrWritePos, &position), 0);
    EXPECT_EQ(position, 23u);
    ASSERT_EQ(DAQmxStopTask(task), 0);
    EXPECT_EQ(outputs(), scanOf(next, 2));
    EXPECT_EQ(generatedScans(task), 23u);
}

TEST_F(RegenerationTest, AWriteAFullBufferAheadWaitsForSpaceWithinItsTimeout)
{
    // 10 scans at 1 scan/s in real time: no row is passed for a second.
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    TaskHandle task = makeTimedTask(1000, 1);
    ASSERT_EQ(DAQmxCfgOutputBuffer(task, 10), 0);
    ASSERT_EQ(write(task, ramp(10)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    EXPECT_EQ(spaceOf(task), 0u);
    int32 written = -1;
    EXPECT_EQ(write(task, downRamp(10), &written, 0.05), -200292);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(errorText(), taskError("Some or all of the samples to write could not be written to the buffer yet. "
                                     "More space will free up as samples currently in the buffer are generated."
                                     "\nSamples Requested: 10\nSamples Written: 0",
                                     "task1", -200292));
    ASSERT_EQ(DAQmxStopTask(task), 0);
    // Finished, it takes no writes until it is stopped.
    ASSERT_EQ(daqmxsim_set_time_scale(0.0), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    EXPECT_EQ(write(task, downRamp(10)), -200479);
    EXPECT_EQ(spaceOf(task), 0u);
}

}  // namespace
