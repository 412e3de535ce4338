// The strictest driver (DAQMXSIM_WAIT_WAKES=0): a wait that a stop, abort or
// clear from another thread does not end, against the default that it
// does. Timed with the test's own clock; the bounds are generous, for the
// machine may be busy.
#include "sim_fixture.h"

#include <chrono>
#include <functional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

using StrictWaitTest = SimTest;

// A wait on a generation of 1.5 s, at 250 ms after whose start another
// thread does `action`.
struct WaitCase {
    const char *name;
    int wakes;       // DAQMXSIM_WAIT_WAKES
    bool continuous;
    std::function<int32(TaskHandle)> action;
    double timeout;  // of the wait
    int32 status;    // it returns ...
    double after;    // ... after at least this many seconds
    double before;   // ... and less than this many
};

TEST_F(StrictWaitTest, AWaitThatAStopDoesNotWakeReturnsAtItsOwnTimeOrTheGenerationsEnd)
{
    const auto stop = [](TaskHandle t) { return DAQmxStopTask(t); };
    const auto abort = [](TaskHandle t) { return DAQmxTaskControl(t, DAQmx_Val_Task_Abort); };
    const auto clear = [](TaskHandle t) { return DAQmxClearTask(t); };
    const auto resetModule = [](TaskHandle) { return DAQmxResetDevice(MODULE); };
    const WaitCase cases[] = {
        {"a stop wakes the wait at once", 1, false, stop, 10, 0, 0.25, 1.0},
        {"a clear wakes the wait at once", 1, false, clear, 10, -200088, 0.25, 1.0},
        {"the wait goes on to the generation's end", 0, false, stop, 10, 0, 1.5, 6.0},
        {"... after an abort too", 0, false, abort, 10, 0, 1.5, 6.0},
        {"the wait times out before the end", 0, false, stop, 0.6, -200560, 0.6, 1.4},
        {"a continuous generation has no end of its own", 0, true, stop, 0.6, -200560, 0.6, 3.0},
        {"the cleared task is gone at the generation's end", 0, false, clear, 10, -200088, 1.5, 6.0},
        {"... and at the wait's timeout", 0, false, clear, 0.6, -200088, 0.6, 1.4},
        {"a device reset ends the wait at once", 0, false, resetModule, 10, -88709, 0.25, 1.0},
    };
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    for (const WaitCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(daqmxsim_set_wait_wakes(c.wakes), 0);
        TaskHandle task = makeTimedTask(150, 100);  // 1.5 s
        if (c.continuous) {
            ASSERT_EQ(DAQmxCfgSampClkTiming(task, "", 100, DAQmx_Val_Rising, DAQmx_Val_ContSamps, 150), 0);
        }
        ASSERT_EQ(write(task, ramp(150)), 0);
        const Clock::time_point start = Clock::now();
        ASSERT_EQ(DAQmxStartTask(task), 0);
        std::thread other([&] {
            std::this_thread::sleep_for(milliseconds(250));
            EXPECT_EQ(c.action(task), 0);
        });
        const int32 waited = DAQmxWaitUntilTaskDone(task, c.timeout);
        const double took = secondsSince(start);
        other.join();
        EXPECT_EQ(waited, c.status);
        EXPECT_GE(took, c.after);
        EXPECT_LT(took, c.before);
        DAQmxClearTask(task);
    }
    ASSERT_EQ(daqmxsim_set_wait_wakes(1), 0);
}

}  // namespace
