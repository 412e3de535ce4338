// A networked chassis: the latency of every call, delay rules, the order in
// which calls are numbered, and waits that a stop, abort or clear from
// another thread does not end. Timed with the test's own clock; the bounds
// are generous, for the machine may be busy.
#include "sim_fixture.h"

#include "daqmx_attribute_api.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The seconds a call takes, and its status.
struct Timed {
    int32 status;
    double seconds;
};

template <class Call>
Timed timed(Call &&call)
{
    const Clock::time_point start = Clock::now();
    const int32 status = call();
    return {status, secondsSince(start)};
}

// A driver function called with every argument zero or null: a null task,
// device or pointer, which each function refuses (or answers) at once.
template <class R, class... A>
R withZeros(R(DAQMX_CALL *function)(A...))
{
    return function(A{}...);
}
template <class R, class... A>
R withZeros(R(DAQMX_VARIADIC_CALL *function)(A..., ...))
{
    return function(A{}...);
}

struct DriverFunction {
    const char *name;
    std::function<int32()> call;
};

std::vector<DriverFunction> everyDriverFunction()
{
    return {
#define LATENCY_TEST_FUNCTION(name) {#name, [] { return withZeros(name); }},
        AOQUAD_DAQMX_FUNCTIONS(LATENCY_TEST_FUNCTION) AOQUAD_DAQMX_HOST_FUNCTIONS(LATENCY_TEST_FUNCTION)
            DAQMX_ATTRIBUTE_FUNCTIONS(LATENCY_TEST_FUNCTION) DAQMX_PACKAGE_FUNCTIONS(LATENCY_TEST_FUNCTION)
#undef LATENCY_TEST_FUNCTION
    };
}

bool answeredLocally(const char *name)
{
    return std::strcmp(name, "DAQmxGetErrorString") == 0 || std::strcmp(name, "DAQmxGetExtendedErrorInfo") == 0;
}

// Well below any delay or latency these tests set: a call that spends no
// time on the way takes microseconds.
constexpr double kQuick = 0.15;

using LatencyTest = SimTest;

TEST_F(LatencyTest, ControlValuesOutsideTheirRangesAreRefused)
{
    for (const double ms : {0.0, 0.5, 1000.0})
        EXPECT_EQ(daqmxsim_set_latency(ms), 0) << ms;
    for (const double ms : {-0.001, 1000.001, 1e308, std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_EQ(daqmxsim_set_latency(ms), -1) << ms;
    for (const int wakes : {0, 1})
        EXPECT_EQ(daqmxsim_set_wait_wakes(wakes), 0) << wakes;
    for (const int wakes : {-1, 2})
        EXPECT_EQ(daqmxsim_set_wait_wakes(wakes), -1) << wakes;
    ASSERT_EQ(daqmxsim_set_latency(0), 0);
}

// All at once from threads of their own: each takes the latency, and as it
// is spent outside the simulator's lock, together they take it about once.
TEST_F(LatencyTest, EveryCallButTheTwoLocalOnesTakesTheLatency)
{
    constexpr double kLatency = 0.3;
    ASSERT_EQ(daqmxsim_set_latency(kLatency * 1000), 0);
    const std::vector<DriverFunction> functions = everyDriverFunction();
    std::vector<Timed> took(functions.size());
    std::vector<std::thread> threads;
    const Clock::time_point start = Clock::now();
    for (std::size_t i = 0; i < functions.size(); ++i)
        if (!answeredLocally(functions[i].name))
            threads.emplace_back([&, i] { took[i] = timed(functions[i].call); });
    for (std::thread &thread : threads)
        thread.join();
    const double together = secondsSince(start);
    for (std::size_t i = 0; i < functions.size(); ++i) {
        SCOPED_TRACE(functions[i].name);
        if (answeredLocally(functions[i].name))
            EXPECT_LT(timed(functions[i].call).seconds, kQuick);
        else
            EXPECT_GE(took[i].seconds, kLatency);
    }
    EXPECT_LT(together, kLatency * static_cast<double>(threads.size()) / 4);
    ASSERT_EQ(daqmxsim_set_latency(0), 0);
}

struct DelayCase {
    const char *rules;
    std::vector<bool> slow;      // of the self-tests made in turn
    std::vector<int32> statuses;
};

TEST_F(LatencyTest, ADelayRuleSlowsTheCallsItCountsOnly)
{
    constexpr double kDelay = 0.25;
    const DelayCase cases[] = {
        {"DAQmxSelfTestDevice#2=250ms", {false, true, false}, {0, 0, 0}},
        {"DAQmxSelfTestDevice#2-3=250ms", {false, true, true, false}, {0, 0, 0, 0}},
        {"DAQmxSelfTestDevice=250ms", {true, true}, {0, 0}},
        {" DAQmxSelfTestDevice # 1 = 250 ms ", {true, false}, {0, 0}},
        {"DAQmxSelfTestDevice#1=0.25e3ms", {true, false}, {0, 0}},
        // A delay and a status for the same call: it is slow, then fails or
        // warns; the order of the two rules does not matter.
        {"DAQmxSelfTestDevice#1=250ms, DAQmxSelfTestDevice#1=-201390", {true, false}, {-201390, 0}},
        {"DAQmxSelfTestDevice#1-2=200010, DAQmxSelfTestDevice#2=250ms", {false, true}, {200010, 200010}},
    };
    for (const DelayCase &c : cases) {
        SCOPED_TRACE(c.rules);
        ASSERT_EQ(daqmxsim_reset(), 0);
        ASSERT_EQ(daqmxsim_set_fail(c.rules), 0);
        for (std::size_t i = 0; i < c.slow.size(); ++i) {
            SCOPED_TRACE(i + 1);
            const Timed call = timed([] { return DAQmxSelfTestDevice(CHASSIS); });
            EXPECT_EQ(call.status, c.statuses[i]);
            if (c.slow[i]) {
                EXPECT_GE(call.seconds, kDelay);
                EXPECT_LT(call.seconds, kDelay + 1.0);
            } else {
                EXPECT_LT(call.seconds, kQuick);
            }
        }
    }
}

// The delayed call sleeps outside the simulator's lock: a whole playback
// on another task from another thread goes on meanwhile at full speed.
TEST_F(LatencyTest, ACallOnAnotherTaskMeanwhileIsNotDelayed)
{
    ASSERT_EQ(daqmxsim_set_fail("DAQmxIsTaskDone#1=400ms"), 0);
    TaskHandle slow = makeTimedTask(10, 10, "slow");
    TaskHandle other = makeTimedTask(10, 10, "other");
    Clock::time_point slowStart{}, slowEnd{};
    bool32 done = 0;
    std::thread caller([&] {
        slowStart = Clock::now();
        EXPECT_EQ(DAQmxIsTaskDone(slow, &done), 0);
        slowEnd = Clock::now();
    });
    std::this_thread::sleep_for(milliseconds(100));
    const Clock::time_point otherStart = Clock::now();
    EXPECT_EQ(write(other, ramp(10)), 0);
    EXPECT_EQ(DAQmxStartTask(other), 0);
    EXPECT_EQ(DAQmxWaitUntilTaskDone(other, 10), 0);
    EXPECT_EQ(DAQmxStopTask(other), 0);
    const double otherTook = secondsSince(otherStart);
    const Clock::time_point otherEnd = Clock::now();
    caller.join();
    EXPECT_LT(otherTook, kQuick);
    // ... while the slow call was under way.
    EXPECT_LT(slowStart, otherStart);
    EXPECT_LT(otherEnd, slowEnd);
    EXPECT_GE(std::chrono::duration<double>(slowEnd - slowStart).count(), 0.4);
    EXPECT_EQ(done, 1u);
}

// Calls are numbered as they come, before the time they spend: the second
// call overtakes the first, which sleeps, and is still the second.
TEST_F(LatencyTest, CallsAreNumberedAsTheyEnterBeforeTheirDelay)
{
    ASSERT_EQ(daqmxsim_set_fail("DAQmxSelfTestDevice#1=400ms, DAQmxSelfTestDevice#2=-201252"), 0);
    Timed first{};
    std::thread caller([&] { first = timed([] { return DAQmxSelfTestDevice(CHASSIS); }); });
    std::this_thread::sleep_for(milliseconds(100));
    const Timed second = timed([] { return DAQmxSelfTestDevice(CHASSIS); });
    caller.join();
    EXPECT_EQ(first.status, 0);
    EXPECT_GE(first.seconds, 0.4);
    EXPECT_EQ(second.status, -201252);
    EXPECT_LT(second.seconds, kQuick);
}

// A call sleeping on its way holds nothing up: a reset returns at once, and
// the call goes on afterwards on what the reset left.
TEST_F(LatencyTest, AResetDoesNotWaitForASleepingCall)
{
    ASSERT_EQ(daqmxsim_set_fail("DAQmxStartTask#1=1000ms"), 0);
    TaskHandle task = makeTimedTask(10, 10);
    ASSERT_EQ(write(task, ramp(10)), 0);
    Timed start{};
    std::thread caller([&] { start = timed([task] { return DAQmxStartTask(task); }); });
    std::this_thread::sleep_for(milliseconds(100));
    const Timed reset = timed([] { return daqmxsim_reset(); });
    caller.join();
    EXPECT_EQ(reset.status, 0);
    EXPECT_LT(reset.seconds, 0.5);
    EXPECT_EQ(start.status, -200088);
    EXPECT_GE(start.seconds, 1.0);
    EXPECT_EQ(daqmxsim_live_tasks(), 0);
}

// A wait on a generation of one second, at 100 ms after whose start another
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

TEST_F(LatencyTest, AWaitThatAStopDoesNotWakeReturnsAtItsOwnTimeOrTheGenerationsEnd)
{
    const auto stop = [](TaskHandle t) { return DAQmxStopTask(t); };
    const auto abort = [](TaskHandle t) { return DAQmxTaskControl(t, DAQmx_Val_Task_Abort); };
    const auto clear = [](TaskHandle t) { return DAQmxClearTask(t); };
    const auto resetModule = [](TaskHandle) { return DAQmxResetDevice(MODULE); };
    const WaitCase cases[] = {
        {"a stop wakes the wait at once", 1, false, stop, 10, 0, 0.1, 0.6},
        {"a clear wakes the wait at once", 1, false, clear, 10, -200088, 0.1, 0.6},
        {"the wait goes on to the generation's end", 0, false, stop, 10, 0, 1.0, 5.0},
        {"... after an abort too", 0, false, abort, 10, 0, 1.0, 5.0},
        {"the wait times out before the end", 0, false, stop, 0.4, -200560, 0.4, 0.95},
        {"a continuous generation has no end of its own", 0, true, stop, 0.4, -200560, 0.4, 3.0},
        {"the cleared task is gone at the generation's end", 0, false, clear, 10, -200088, 1.0, 5.0},
        {"... and at the wait's timeout", 0, false, clear, 0.4, -200088, 0.4, 0.95},
        {"a device reset ends the wait at once", 0, false, resetModule, 10, -88709, 0.1, 0.6},
    };
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    for (const WaitCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(daqmxsim_set_wait_wakes(c.wakes), 0);
        TaskHandle task = makeTimedTask(100, 100);  // 1 s
        if (c.continuous) {
            ASSERT_EQ(DAQmxCfgSampClkTiming(task, "", 100, DAQmx_Val_Rising, DAQmx_Val_ContSamps, 100), 0);
        }
        ASSERT_EQ(write(task, ramp(100)), 0);
        const Clock::time_point start = Clock::now();
        ASSERT_EQ(DAQmxStartTask(task), 0);
        std::thread other([&] {
            std::this_thread::sleep_for(milliseconds(100));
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
