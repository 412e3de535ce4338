// The chassis and its module: self-test and reset by device name, and the
// simulator's own reset of everything.
#include "sim_fixture.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

std::atomic<int> done_calls{0};

int32 DAQMX_CALLBACK countDone(TaskHandle, int32, void *)
{
    ++done_calls;
    return 0;
}

using DeviceTest = SimTest;

TEST_F(DeviceTest, TheChassisAndItsModulePassSelfTestAndResetByName)
{
    struct Case {
        const char *name;
        int32 status;
    };
    const Case cases[] = {{CHASSIS, 0}, {"CDAQ1", 0}, {"cDAQ2", -200220}, {MODULE, 0}, {"cdaq1mod1", 0},
                          {CHASSIS "Mod2", -200220}, {"", -200220}};
    for (const auto &call : {DAQmxSelfTestDevice, DAQmxResetDevice}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(call(c.name), c.status);
            if (c.status != 0) {
                EXPECT_EQ(errorText(), std::string("Device identifier is invalid.\nDevice Specified: ") + c.name +
                                           "\n\nStatus Code: -200220");
            }
        }
    }
}

// The chassis's reset and its module's abort the module's tasks alike.
class DeviceResetTest : public SimTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(DeviceResetTest, ResetAbortsGenerationsWithoutDoneEventsAndKeepsTheTasks)
{
    ASSERT_EQ(daqmxsim_set_time_scale(1000.0), 0);
    done_calls = 0;
    TaskHandle task = makeTimedTask(10, 10);
    ASSERT_EQ(DAQmxRegisterDoneEvent(task, 0, countDone, nullptr), 0);
    const double levels[4] = {0.3, 0.3, 0.3, 0.3};
    TaskHandle levels_task = makeTask("levels");
    ASSERT_EQ(DAQmxWriteAnalogF64(levels_task, 1, 1, 10, 1, levels, nullptr, nullptr), 0);
    ASSERT_EQ(write(task, ramp(10)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);

    int32 waited = 1;
    std::string text;
    std::thread waiter([&] {
        waited = DAQmxWaitUntilTaskDone(task, -1);
        text = errorText();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_EQ(DAQmxResetDevice(GetParam()), 0);
    waiter.join();
    EXPECT_EQ(waited, -88709);
    EXPECT_EQ(text, taskError("The task was aborted because its device was reset.", "task1", -88709));
    EXPECT_EQ(done_calls, 0);
    EXPECT_EQ(outputs(), (std::vector<double>{0, 0, 0, 0}));
    // The tasks are still there and idle; the module is free again.
    EXPECT_EQ(daqmxsim_live_tasks(), 2);
    // A wait begun after the reset learns of the abort too, until a stop,
    // abort or start puts the task back in order.
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, -1), -88709);
    EXPECT_EQ(errorText(), taskError("The task was aborted because its device was reset.", "task1", -88709));
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, 0), -88709);
    EXPECT_EQ(DAQmxStopTask(task), 0);
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    EXPECT_EQ(DAQmxWriteAnalogF64(levels_task, 1, 1, 10, 1, levels, nullptr, nullptr), 0);
    EXPECT_EQ(DAQmxClearTask(task), 0);
    EXPECT_EQ(DAQmxClearTask(levels_task), 0);
}

INSTANTIATE_TEST_SUITE_P(ChassisAndModule, DeviceResetTest, ::testing::Values(CHASSIS, MODULE));

TEST_F(DeviceTest, SimulatorResetForgetsTasksCountsAndRulesButKeepsTheTimeScale)
{
    ASSERT_EQ(daqmxsim_set_time_scale(1000.0), 0);
    done_calls = 0;
    ASSERT_EQ(daqmxsim_set_fail("DAQmxSelfTestDevice#2=-200020"), 0);
    ASSERT_EQ(DAQmxSelfTestDevice(CHASSIS), 0);
    TaskHandle task = makeTimedTask(10, 10);
    ASSERT_EQ(DAQmxRegisterDoneEvent(task, 0, countDone, nullptr), 0);
    ASSERT_EQ(write(task, ramp(10)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    int32 waited = 1;
    std::thread waiter([&] { waited = DAQmxWaitUntilTaskDone(task, -1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));

    ASSERT_EQ(daqmxsim_reset(), 0);
    waiter.join();
    EXPECT_EQ(waited, -200088);
    EXPECT_EQ(daqmxsim_live_tasks(), 0);
    EXPECT_EQ(done_calls, 0);
    EXPECT_EQ(outputs(), (std::vector<double>{0, 0, 0, 0}));
    // The rule is gone (the second self-test passes), the old handle names
    // no new task, and a generation still takes a thousand times its length.
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), 0);
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), 0);
    TaskHandle again = makeTimedTask(10, 10);
    EXPECT_NE(again, task);
    ASSERT_EQ(write(again, ramp(10)), 0);
    ASSERT_EQ(DAQmxStartTask(again), 0);
    EXPECT_EQ(DAQmxWaitUntilTaskDone(again, 0.05), -200560);
}

// A done callback that still runs when the simulator is reset holds the
// old task's handle: it must not reach a task made after the reset.
struct LateCallback {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, go = false, finished = false;
    int32 cleared = 1;
};

int32 DAQMX_CALLBACK clearLate(TaskHandle task, int32, void *data)
{
    auto &late = *static_cast<LateCallback *>(data);
    std::unique_lock<std::mutex> hold(late.mutex);
    late.entered = true;
    late.changed.notify_all();
    late.changed.wait(hold, [&] { return late.go; });
    late.cleared = DAQmxClearTask(task);
    late.finished = true;
    late.changed.notify_all();
    return 0;
}

TEST_F(DeviceTest, ADoneCallbackFromBeforeAResetCannotReachANewTask)
{
    LateCallback late;
    TaskHandle task = makeTimedTask(2, 10);
    ASSERT_EQ(DAQmxRegisterDoneEvent(task, 0, clearLate, &late), 0);
    ASSERT_EQ(write(task, ramp(2)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    std::unique_lock<std::mutex> hold(late.mutex);
    late.changed.wait(hold, [&] { return late.entered; });
    hold.unlock();
    ASSERT_EQ(daqmxsim_reset(), 0);
    makeTask();
    hold.lock();
    late.go = true;
    late.changed.notify_all();
    late.changed.wait(hold, [&] { return late.finished; });
    EXPECT_EQ(late.cleared, -200088);
    EXPECT_EQ(daqmxsim_live_tasks(), 1);
}

}  // namespace
