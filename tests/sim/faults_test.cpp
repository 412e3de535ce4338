// Fault rules: which calls they hit, what an injected failure or warning
// does, generations that end early, and rules that do not parse.
#include "sim_fixture.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace {

using FaultsTest = SimTest;

// One case holds a rule list and the statuses it must produce; the length of `statuses` decides
// how many self-tests are made.
struct RuleCase {
    const char *rules;
    std::vector<int32> statuses;  // of the self-tests made in turn
};

// Calls are numbered from 1 and ranges include both ends: with #2-3 the first call passes, the
// second and third fail and the fourth passes. In the two-rule case call 2 matches both self-test
// rules and takes -201420 from the earlier one, while calls 1 and 3 fall through to -200020.
// Spaces around the parts of a rule are ignored.
TEST_F(FaultsTest, RulesHitTheCallsTheyCount)
{
    const RuleCase cases[] = {
        {"DAQmxSelfTestDevice=-200020", {-200020, -200020, -200020}},
        {"DAQmxSelfTestDevice#2=-201252", {0, -201252, 0}},
        {"DAQmxSelfTestDevice#2-3=-201390", {0, -201390, -201390, 0}},
        {"DAQmxSelfTestDevice#1-1=+200010", {200010, 0}},
        // The first rule that matches wins; other functions count apart.
        {"DAQmxSelfTestDevice#2=-201420, DAQmxSelfTestDevice=-200020, DAQmxResetDevice#1=-1", {-200020, -201420, -200020}},
        {" DAQmxSelfTestDevice # 3 = -5 ", {0, 0, -5}},
    };
    for (const RuleCase &c : cases) {
        SCOPED_TRACE(c.rules);
        // The reset restarts the call counts. Without it the three self-tests of the first case
        // would count on, and #2 in the second case would already be past.
        ASSERT_EQ(daqmxsim_reset(), 0);
        ASSERT_EQ(daqmxsim_set_fail(c.rules), 0);
        for (int32 status : c.statuses)
            EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), status);
    }
}

TEST_F(FaultsTest, AnInjectedErrorDoesNothingAndNamesTheRule)
{
    // Each rule hits only the second call of its function. For DAQmxStartTask that is the second
    // round of the loop; for DAQmxCreateTask it is the explicit call below, since the fixture's
    // task took the first.
    ASSERT_EQ(daqmxsim_set_fail("DAQmxStartTask#2=-200018,DAQmxCreateTask#2=-200089"), 0);
    TaskHandle task = makeTimedTask(10, 10);
    for (int block = 0; block < 2; ++block) {
        ASSERT_EQ(write(task, ramp(10)), 0);
        const int32 started = DAQmxStartTask(task);
        if (block == 0) {
            ASSERT_EQ(started, 0);
            ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
        } else {
            EXPECT_EQ(started, -200018);
            EXPECT_EQ(errorText(),
                      taskError("Simulated failure injected by rule DAQmxStartTask#2=-200018.", "task1", -200018));
            // Not started: the buffer is still full, and the third start works.
            EXPECT_EQ(write(task, ramp(1)), -200293);
            EXPECT_EQ(DAQmxStartTask(task), 0);
        }
        ASSERT_EQ(DAQmxStopTask(task), 0);
    }
    // The handle is preset to a recognisable value to show that a failed create leaves the
    // caller's variable untouched.
    TaskHandle other = handleOf(42);
    EXPECT_EQ(DAQmxCreateTask("other", &other), -200089);
    EXPECT_EQ(other, handleOf(42));
    // The text names "other" although no such task exists: the name comes from the failed call
    // itself.
    EXPECT_EQ(errorText(), taskError("Simulated failure injected by rule DAQmxCreateTask#2=-200089.", "other", -200089));
    EXPECT_EQ(daqmxsim_live_tasks(), 1);
}

TEST_F(FaultsTest, AWarningRuleLetsTheCallWorkAndReturnsTheWarning)
{
    // Rules without # hit every call of their function, and a positive status makes them warnings.
    ASSERT_EQ(daqmxsim_set_fail("DAQmxWriteAnalogF64=200010,DAQmxStopTask=200010"), 0);
    TaskHandle task = makeTimedTask(10, 10);
    int32 written = 0;
    EXPECT_EQ(write(task, ramp(10), &written), 200010);
    EXPECT_EQ(written, 10);
    EXPECT_EQ(errorText(), taskError("Simulated warning injected by rule DAQmxWriteAnalogF64=200010.", "task1", 200010));
    // A call that fails on its own returns its error, not the warning.
    EXPECT_EQ(write(task, ramp(1)), -200293);
    // The handle names no task, so the call's own error comes back even though a warning rule
    // covers DAQmxStopTask.
    EXPECT_EQ(DAQmxStopTask(handleOf(9)), -200088);
}

// The rules matched as a call began stay its own while it waits, even when
// others replace them meanwhile.
TEST_F(FaultsTest, ARuleReplacedWhileItsCallWaitsStillCounts)
{
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    ASSERT_EQ(daqmxsim_set_fail("DAQmxWaitUntilTaskDone#1=200010"), 0);
    TaskHandle task = makeTimedTask(30, 100);  // 0.3 s
    ASSERT_EQ(write(task, ramp(30)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    std::thread replacer([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(daqmxsim_set_fail("DAQmxSelfTestDevice=-200020, DAQmxResetDevice=-200020, "
                                    "DAQmxCreateTask=-200020, DAQmxStartTask=-200018"),
                  0);
    });
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, 10), 200010);
    replacer.join();
    EXPECT_EQ(errorText(),
              taskError("Simulated warning injected by rule DAQmxWaitUntilTaskDone#1=200010.", "task1", 200010));
}

struct DoneCase {
    const char *rule;
    int32 status;      // what the second generation ends with
    const char *text;  // its error text, "" for none
    // Counted from 0: after 5 of 10 scans it is 4, after all ten it is 9.
    std::size_t last;  // the scan the outputs hold afterwards
};

// "done" rules count generations rather than calls, so #2 spares the first run and ends the
// second. The wait and the done event must report the same status. Some statuses carry a driver
// message of their own; others, like -12345, quote the rule.
TEST_F(FaultsTest, DoneRulesEndTheirGenerationWithTheStatus)
{
    const DoneCase cases[] = {
        {"done#2=-200290", -200290,
         "The generation has stopped to prevent the regeneration of old samples. Your application was unable to "
         "write samples to the background buffer fast enough to prevent old samples from being regenerated.",
         4},
        {"done#2-3=-200016", -200016,
         "Onboard device memory underflow. Because of system and/or bus-bandwidth limitations, the driver could not "
         "write data to the device fast enough to keep up with the device output rate.",
         4},
        {"done#2=-200621", -200621,
         "Onboard device memory underflow. Not enough data was available in the output FIFO of the device to keep "
         "up with the output rate.",
         4},
        {"done#2=-12345", -12345, "Simulated failure injected by rule done#2=-12345.", 4},
        {"done#2=200010", 200010, "Simulated warning injected by rule done#2=200010.", 9},
        // @SAMPLES: after that many scans, here 3 of 10.
        {"done#2@3=-200018", -200018, "DAC conversion attempted before data to be converted was available.", 2},
    };
    // Ten scans of four values: scan k occupies elements 4k to 4k+3, so a `last` of 4 compares the
    // outputs with elements 16 to 19.
    const std::vector<double> block = ramp(10);
    for (const DoneCase &c : cases) {
        SCOPED_TRACE(c.rule);
        ASSERT_EQ(daqmxsim_reset(), 0);
        ASSERT_EQ(daqmxsim_set_fail(c.rule), 0);
        DoneSeen seen;
        TaskHandle task = makeTimedTask(10, 10);
        ASSERT_EQ(DAQmxRegisterDoneEvent(task, 0, recordDone, &seen), 0);
        std::vector<int32> waited;
        for (int run = 0; run < 2; ++run) {
            ASSERT_EQ(write(task, block), 0);
            ASSERT_EQ(DAQmxStartTask(task), 0);
            waited.push_back(DAQmxWaitUntilTaskDone(task, -1));
            // The stop succeeds even after a failed generation, whose error the wait has already
            // returned. It also leaves the error text in place, which is read after the loop.
            ASSERT_EQ(DAQmxStopTask(task), 0);
        }
        EXPECT_EQ(waited, (std::vector<int32>{0, c.status}));
        // The waiter's text is the generation's, with the task's name.
        EXPECT_EQ(errorText(), taskError(c.text, "task1", c.status));
        // An error ends the generation half way; a warning lets it finish.
        EXPECT_EQ(outputs(), std::vector<double>(block.begin() + 4 * c.last, block.begin() + 4 * c.last + 4));
        // The done callback fills `seen` under this mutex, so it is read under it too.
        std::lock_guard<std::mutex> hold(seen.mutex);
        EXPECT_EQ(seen.statuses, (std::vector<int32>{0, c.status}));
    }
}

TEST_F(FaultsTest, UnparseableRulesMakeEveryCallFailQuotingThem)
{
    const char *bad[] = {
        "DAQmxStartTask",           "DAQmxStartTask=abc",      "DAQmxStartTask=0",
        "DAQmxStartTask=-1,",       "DAQmxStartTask#0=-1",     "DAQmxStartTask#3-2=-1",
        "DAQmxStartTask#1-=-1",     "DAQmxStartTask#x=-1",     "DAQmxStartTask=99999999999",
        "DAQmxStarTask=-1",         "daqmxstarttask=-1",       "done#18446744073709551616=-1",
        "DAQmxStartTask=--1",       "DAQmxStartTask=+-1",      "=5",
        "DAQmxStartTask@5=-1",      "done#1@x=-1",             "done#1@3=+5",
        "done@-1=-200290",          "done#1@=-1",
        // Delays: a driver function's, in milliseconds above 0, up to an hour.
        "done=250ms",               "done#2@3=250ms",          "DAQmxStartTask@5=250ms",
        "DAQmxStartTask=0ms",       "DAQmxStartTask=-5ms",     "DAQmxStartTask=ms",
        "DAQmxStartTask=+250ms",    "DAQmxStartTask=250MS",    "DAQmxStartTask=250s",
        "DAQmxStartTask=3600001ms", "DAQmxStartTask=infms",    "DAQmxStartTask=nanms",
        "DAQmxStartTask=2 5ms",     "DAQmxStartTask=0x10ms",
    };
    for (const char *rule : bad) {
        SCOPED_TRACE(rule);
        EXPECT_EQ(daqmxsim_set_fail(rule), -1);
        TaskHandle task = nullptr;
        EXPECT_EQ(DAQmxCreateTask("task1", &task), -209800);
        EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), -209800);
        const std::string text = errorText();
        EXPECT_EQ(text.rfind("Simulated driver: the fault rule \"", 0), 0u) << text;
        EXPECT_NE(text.find(" from daqmxsim_set_fail cannot be parsed: "), std::string::npos) << text;
        EXPECT_NE(text.find("\n\nStatus Code: -209800"), std::string::npos) << text;
        EXPECT_EQ(daqmxsim_live_tasks(), 0);
    }
    EXPECT_EQ(daqmxsim_set_fail("DAQmxStartTask#3-2=-1"), -1);
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), -209800);
    EXPECT_EQ(errorText(), "Simulated driver: the fault rule \"DAQmxStartTask#3-2=-1\" from daqmxsim_set_fail cannot "
                           "be parsed: the range N-M needs a whole number M >= N.\n\nStatus Code: -209800");
    EXPECT_EQ(daqmxsim_set_fail("done#1=250ms"), -1);
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), -209800);
    EXPECT_EQ(errorText(), "Simulated driver: the fault rule \"done#1=250ms\" from daqmxsim_set_fail cannot be "
                           "parsed: a done rule ends a generation with a STATUS; only a driver function's rule takes "
                           "a delay.\n\nStatus Code: -209800");
    // Rules that parse, or none, put things right again.
    EXPECT_EQ(daqmxsim_set_fail(""), 0);
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), 0);
    EXPECT_EQ(daqmxsim_set_fail("DAQmxStartTask=-1, done=-200018, DAQmxTaskControl#2=-1, done#3@7=-200290, "
                                "DAQmxStartTask#2-4=0.5ms, DAQmxClearTask=3600000ms"),
              0);
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), 0);
    EXPECT_EQ(daqmxsim_set_fail("nonsense"), -1);
    ASSERT_EQ(daqmxsim_reset(), 0);
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), 0);
}

}  // namespace
