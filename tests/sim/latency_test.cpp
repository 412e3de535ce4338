// A networked chassis: the latency of every call, delay rules, the order in
// which calls are numbered, and a host that resets or exits while a call
// sleeps. Timed with the test's own clock; the bounds are generous, for the
// machine may be busy.
#include "sim_fixture.h"

#include "daqmx_timing_api.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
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
                DAQMX_TIMING_ATTRIBUTE_FUNCTIONS(LATENCY_TEST_FUNCTION) DAQMX_TIMING_FUNCTIONS(LATENCY_TEST_FUNCTION)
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

class LatencyTest : public SimTest {
protected:
    // Starts a loop of 100 scans at 100 scans/s in real time whose every-N
    // callback comes every 10 scans, sets the latency, and returns once the
    // callback says (`entered`) that it is inside.
    TaskHandle startCallbackLoop(DAQmxEveryNSamplesEventCallbackPtr callback, void *data,
                                 const std::atomic<bool> &entered, double latencyMs)
    {
        EXPECT_EQ(daqmxsim_set_time_scale(1.0), 0);
        TaskHandle task = makeTimedTask(100, 100);
        EXPECT_EQ(DAQmxCfgSampClkTiming(task, "", 100, DAQmx_Val_Rising, DAQmx_Val_ContSamps, 100), 0);
        EXPECT_EQ(DAQmxRegisterEveryNSamplesEvent(task, DAQmx_Val_Transferred_From_Buffer, 10, 0, callback, data), 0);
        EXPECT_EQ(write(task, ramp(100)), 0);
        EXPECT_EQ(DAQmxStartTask(task), 0);
        EXPECT_EQ(daqmxsim_set_latency(latencyMs), 0);
        for (int i = 0; i < 500 && !entered; ++i)
            std::this_thread::sleep_for(milliseconds(10));
        EXPECT_TRUE(entered);
        return task;
    }
};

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

// Fractions of a millisecond add up, also where the system sleeps in whole
// milliseconds.
TEST_F(LatencyTest, FractionsOfAMillisecondAreSpentToo)
{
    ASSERT_EQ(daqmxsim_set_latency(0.9), 0);
    const Timed calls = timed([]() -> int32 {
        for (int i = 0; i < 200; ++i)
            if (const int32 status = DAQmxSelfTestDevice(CHASSIS))
                return status;
        return 0;
    });
    EXPECT_EQ(calls.status, 0);
    EXPECT_GE(calls.seconds, 200 * 0.9e-3);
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

// A call sleeping on its way holds nothing up: a reset returns at once, ends
// the sleep, and the call goes on on what the reset left.
TEST_F(LatencyTest, AResetEndsTheSleepOfACall)
{
    ASSERT_EQ(daqmxsim_set_fail("DAQmxStartTask#1=10000ms"), 0);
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
    EXPECT_LT(start.seconds, 3.0);
    EXPECT_EQ(daqmxsim_live_tasks(), 0);
}

// An every-N callback whose calls sleep: the reset, which waits for the
// callback, cuts the first call's sleep short, and the next one made while
// it waits sleeps not at all.
struct SlowCallback {
    std::atomic<bool> entered{false};
    std::atomic<int32> status{1};
};

int32 DAQMX_CALLBACK callSlowly(TaskHandle task, int32, uInt32, void *data)
{
    auto &callback = *static_cast<SlowCallback *>(data);
    if (!callback.entered.exchange(true)) {
        bool32 done = 0;
        for (int call = 0; call < 2; ++call)
            callback.status = DAQmxIsTaskDone(task, &done);
    }
    return 0;
}

TEST_F(LatencyTest, AResetEndsTheSleepOfACallInsideACallback)
{
    ASSERT_EQ(daqmxsim_set_fail("DAQmxIsTaskDone=10000ms"), 0);
    SlowCallback callback;
    // The latency stays across the reset, the rules do not.
    startCallbackLoop(callSlowly, &callback, callback.entered, 1000);
    ASSERT_TRUE(callback.entered);
    std::this_thread::sleep_for(milliseconds(100));
    const Timed reset = timed([] { return daqmxsim_reset(); });
    EXPECT_EQ(reset.status, 0);
    EXPECT_LT(reset.seconds, 0.8);
    // The reset waited for the callback, whose call found its task gone.
    EXPECT_EQ(callback.status, -200088);
    ASSERT_EQ(daqmxsim_set_latency(0), 0);
}

// A reset made inside the callback, while another thread's reset waits for
// that callback, ends only its own: the calls the callback makes next still
// do not sleep, for the other reset is still under way.
struct NestedReset {
    std::atomic<bool> entered{false};
    std::atomic<bool> done{false};
};

int32 DAQMX_CALLBACK resetThenCall(TaskHandle task, int32, uInt32, void *data)
{
    auto &nested = *static_cast<NestedReset *>(data);
    if (nested.entered.exchange(true))
        return 0;
    std::this_thread::sleep_for(milliseconds(200));  // the other reset waits for this callback by now
    daqmxsim_reset();
    bool32 done = 0;
    for (int call = 0; call < 3; ++call)
        DAQmxIsTaskDone(task, &done);
    nested.done = true;
    return 0;
}

TEST_F(LatencyTest, NoCallSleepsWhileAnyResetRuns)
{
    NestedReset nested;
    startCallbackLoop(resetThenCall, &nested, nested.entered, 400);  // three calls: 1.2 s, were they to sleep
    ASSERT_TRUE(nested.entered);
    const Timed reset = timed([] { return daqmxsim_reset(); });
    EXPECT_EQ(reset.status, 0);
    EXPECT_TRUE(nested.done);
    EXPECT_LT(reset.seconds, 0.9);
    ASSERT_EQ(daqmxsim_set_latency(0), 0);
}

// The process leaves at once, with its own exit status.
TEST_F(LatencyTest, AHostExitsWhileItsThreadsSleepOrWaitInTheDriver)
{
    std::string command = std::string("\"") + SLEEPING_EXIT_CHILD + "\"";
#if defined(_WIN32)
    command = "\"" + command + "\"";
#endif
    const Timed child = timed([&] { return std::system(command.c_str()); });
    EXPECT_EQ(child.status, 0) << command;
    EXPECT_LT(child.seconds, 5.0);
}

}  // namespace
