// Tasks: handles, unique names, invalid handles, null pointers
// and the per-thread extended error text.
#include "sim_fixture.h"

#include <cstring>
#include <functional>
#include <set>
#include <thread>

namespace {

const std::string kInvalidTask = "Task specified is invalid or does not exist.\n\nStatus Code: -200088";

using TasksTest = SimTest;

TEST_F(TasksTest, ClearForgetsTheTask)
{
    TaskHandle first = nullptr, second = nullptr;
    ASSERT_EQ(DAQmxCreateTask("a", &first), 0);
    ASSERT_EQ(DAQmxCreateTask("b", &second), 0);
    EXPECT_EQ(daqmxsim_live_tasks(), 2);
    EXPECT_EQ(DAQmxClearTask(first), 0);
    EXPECT_EQ(daqmxsim_live_tasks(), 1);
    EXPECT_EQ(DAQmxClearTask(first), -200088);
    EXPECT_EQ(errorText(), kInvalidTask);
    EXPECT_EQ(DAQmxStopTask(second), 0);
}

// No handle value comes twice in a process, not even after a reset, and on
// 64-bit builds a handle needs all its bits: one cut to 32 bits (as a host
// without the pointer type for it cuts it) is refused, as by the driver.
TEST_F(TasksTest, HandlesNeverRepeatAndNeedAllTheirBits)
{
    startTrace();
    std::set<std::uintptr_t> seen;
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(daqmxsim_reset(), 0);
        for (const char *name : {"task1", "task2"}) {
            TaskHandle task = nullptr;
            ASSERT_EQ(DAQmxCreateTask(name, &task), 0);
            const auto value = reinterpret_cast<std::uintptr_t>(task);
            EXPECT_TRUE(seen.insert(value).second) << value;
            EXPECT_LT(static_cast<std::uint64_t>(value), std::uint64_t{1} << 62);
            if (sizeof value == 8) {
                EXPECT_GT(static_cast<std::uint64_t>(value), std::uint64_t{1} << 32);
                const auto cut = static_cast<std::uint32_t>(value);
                EXPECT_EQ(DAQmxStopTask(handleOf(cut)), -200088);
                EXPECT_EQ(DAQmxStopTask(handleOf(static_cast<std::uintptr_t>(static_cast<std::int32_t>(cut)))),
                          -200088);
            }
        }
    }
    // The trace counts the tasks since the last reset.
    std::vector<std::string> created;
    for (const std::string &line : traceLines())
        if (line.rfind("DAQmxCreateTask", 0) == 0)
            created.push_back(line);
    const std::string one = "DAQmxCreateTask(\"task1\", #1) = 0", two = "DAQmxCreateTask(\"task2\", #2) = 0";
    EXPECT_EQ(created, (std::vector<std::string>{one, two, one, two, one, two}));
}

TEST_F(TasksTest, NamesAreUniqueAmongLiveTasks)
{
    TaskHandle task = nullptr, other = nullptr;
    ASSERT_EQ(DAQmxCreateTask("task1", &task), 0);
    EXPECT_EQ(DAQmxCreateTask("task1", &other), -200089);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(errorText(), taskError("Task name specified conflicts with an existing task name.", "task1", -200089));
    // Names are not case-folded, and a cleared task's name is free again,
    // under a new handle.
    EXPECT_EQ(DAQmxCreateTask("Task1", &other), 0);
    ASSERT_EQ(DAQmxClearTask(task), 0);
    TaskHandle again = nullptr;
    EXPECT_EQ(DAQmxCreateTask("task1", &again), 0);
    EXPECT_NE(again, task);
    EXPECT_EQ(DAQmxStopTask(task), -200088);
}

TEST_F(TasksTest, UnnamedTasksGetGeneratedNames)
{
    TaskHandle a = nullptr, b = nullptr;
    ASSERT_EQ(DAQmxCreateTask("", &a), 0);
    ASSERT_EQ(DAQmxCreateTask("", &b), 0);
    // The name shows in a task's error texts: no channels yet.
    EXPECT_EQ(DAQmxStartTask(b), -200478);
    EXPECT_EQ(errorText(), taskError("Specified operation cannot be performed when there are no channels in the task.",
                                     "_unnamedTask<1>", -200478));
    TaskHandle clash = nullptr;
    EXPECT_EQ(DAQmxCreateTask("_unnamedTask<0>", &clash), -200089);
}

// Every function that takes a handle refuses the ones it did not make,
// those it cleared and the null handle, with the same text.
TEST_F(TasksTest, InvalidHandlesAreRefusedByEveryFunction)
{
    TaskHandle cleared = makeTask();
    ASSERT_EQ(DAQmxClearTask(cleared), 0);
    const double levels[4] = {};
    int32 written = 5;
    const std::vector<std::pair<const char *, std::function<int32(TaskHandle)>>> calls = {
        {"CreateAOVoltageChan",
         [](TaskHandle h) { return DAQmxCreateAOVoltageChan(h, ALL_OUTPUTS, "", -1, 1, DAQmx_Val_Volts, ""); }},
        {"CfgSampClkTiming",
         [](TaskHandle h) { return DAQmxCfgSampClkTiming(h, "", 10, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 10); }},
        {"CfgOutputBuffer", [](TaskHandle h) { return DAQmxCfgOutputBuffer(h, 10); }},
        {"RegisterDoneEvent", [](TaskHandle h) { return DAQmxRegisterDoneEvent(h, 0, nullptr, nullptr); }},
        {"WriteAnalogF64",
         [&](TaskHandle h) {
             return DAQmxWriteAnalogF64(h, 1, 1, 10.0, DAQmx_Val_GroupByScanNumber, levels, &written, nullptr);
         }},
        {"StartTask", DAQmxStartTask},
        {"WaitUntilTaskDone", [](TaskHandle h) { return DAQmxWaitUntilTaskDone(h, -1); }},
        {"StopTask", DAQmxStopTask},
        {"ClearTask", DAQmxClearTask},
    };
    for (TaskHandle bad : {handleOf(0), handleOf(77), cleared, handleOf(UINTPTR_MAX)}) {
        for (const auto &[name, call] : calls) {
            SCOPED_TRACE(std::string(name) + " with handle " + std::to_string(reinterpret_cast<std::uintptr_t>(bad)));
            EXPECT_EQ(call(bad), -200088);
            EXPECT_EQ(errorText(), kInvalidTask);
        }
    }
    EXPECT_EQ(written, 0);
}

TEST_F(TasksTest, NullForARequiredPointerIsRefusedNotFollowed)
{
    TaskHandle task = nullptr;
    EXPECT_EQ(DAQmxCreateTask("task1", nullptr), -200604);
    EXPECT_EQ(daqmxsim_live_tasks(), 0);
    ASSERT_EQ(DAQmxCreateTask("task1", &task), 0);
    EXPECT_EQ(DAQmxCreateAOVoltageChan(task, nullptr, "", -1, 1, DAQmx_Val_Volts, ""), -200604);
    EXPECT_EQ(errorText(), taskError("A required pointer parameter is NULL.", "task1", -200604));
    EXPECT_EQ(DAQmxWriteAnalogF64(task, 1, 1, 10, DAQmx_Val_GroupByScanNumber, nullptr, nullptr, nullptr), -200604);
    EXPECT_EQ(DAQmxSelfTestDevice(nullptr), -200604);
    EXPECT_EQ(DAQmxResetDevice(nullptr), -200604);
    EXPECT_EQ(daqmxsim_get_outputs(nullptr), -1);
}

// As in the driver's own examples: no task name, no channel name, no custom
// scale and the onboard clock, each given as NULL.
TEST_F(TasksTest, NullForAnOptionalStringIsTakenAsEmpty)
{
    TaskHandle a = nullptr, b = nullptr;
    ASSERT_EQ(DAQmxCreateTask(nullptr, &a), 0);
    ASSERT_EQ(DAQmxCreateTask(nullptr, &b), 0);
    EXPECT_NE(a, b);
    ASSERT_EQ(DAQmxCreateAOVoltageChan(a, ALL_OUTPUTS, nullptr, -1, 1, DAQmx_Val_Volts, nullptr), 0) << errorText();
    ASSERT_EQ(DAQmxCfgSampClkTiming(a, nullptr, 10, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 2), 0) << errorText();
    // Without an output buffer of its own, the buffer holds the total.
    const std::vector<double> block = ramp(2);
    ASSERT_EQ(write(a, block), 0);
    ASSERT_EQ(DAQmxStartTask(a), 0);
    EXPECT_EQ(DAQmxWaitUntilTaskDone(a, -1), 0);
    EXPECT_EQ(outputs(), std::vector<double>(block.begin() + 4, block.end()));
    EXPECT_EQ(DAQmxStartTask(b), -200478);
    EXPECT_EQ(errorText(), taskError("Specified operation cannot be performed when there are no channels in the task.",
                                     "_unnamedTask<1>", -200478));
}

TEST_F(TasksTest, ErrorTextIsCopiedTruncatedOrMeasured)
{
    EXPECT_EQ(DAQmxStopTask(handleOf(9)), -200088);
    EXPECT_EQ(DAQmxGetExtendedErrorInfo(nullptr, 0), static_cast<int32>(kInvalidTask.size() + 1));
    char small[8];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(DAQmxGetExtendedErrorInfo(small, 5), 0);
    EXPECT_STREQ(small, "Task");
    EXPECT_EQ(small[5], 'x');
    // A call that succeeds leaves the last failure's text in place.
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), 0);
    EXPECT_EQ(errorText(), kInvalidTask);
}

TEST_F(TasksTest, ErrorTextIsKeptPerThread)
{
    EXPECT_EQ(DAQmxStopTask(handleOf(9)), -200088);
    std::string other;
    std::thread([&] {
        other = errorText();
        EXPECT_EQ(DAQmxSelfTestDevice("Dev9"), -200220);
    }).join();
    EXPECT_EQ(other, "");
    EXPECT_EQ(errorText(), kInvalidTask);
}

}  // namespace
