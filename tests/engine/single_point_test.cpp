// Single-point output on the simulated chassis: open, writes, close, and
// how each fails.
#define AOQUAD_NO_MAIN
#include "aoquad.h"
#include "simulated_chassis.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

// The open's lines: the handle's value, at least two columns wide, before
// and after the progress lines.
std::string openLines(TaskHandle task)
{
    // The handle is printed as a decimal integer, not with %p, whose form varies between
    // platforms. A handle of 7 gives " 7" and a null one " 0"; 32 characters hold any 64-bit value
    // with its sign.
    char handle[32];
    std::snprintf(handle, sizeof handle, "%2lld", static_cast<long long>(reinterpret_cast<std::intptr_t>(task)));
    const std::string line = std::string("checking >>> ") + handle + "\n\n";
    return line +
           "checking >>> before clktiming\n"
           "checking >>> after clktiming\n"
           "checking >>> before buffering\n"
           "checking >>> after buffering\n" +
           line;
}

// Tests compare this with the whole trace, so one extra, missing or reordered driver call fails
// them. The zeros are written before the task is started.
const char kOpenTrace[] =
    "DAQmxSelfTestDevice(\"cDAQ1\") = 0\n"
    "DAQmxCreateTask(\"task1\", #1) = 0\n"
    "DAQmxCreateAOVoltageChan(#1, \"cDAQ1Mod1/ao0:3\", \"\", -1, 1, 10348, \"\") = 0\n"
    "DAQmxWriteAnalogF64(#1, 1, 1, 10, 1, [0, 0, 0, 0], NULL, NULL) = 0\n"
    "DAQmxStartTask(#1) = 0\n";

// The failure paths tested here end with this prompt and then take one character of input. Hence
// tests pass "xy" and expect "y" to be left.
const char kPrompt[] = "End of program, press Enter key to quit\n";

class SinglePoint : public SimulatedChassis {
protected:
    // Opens with four zeros and checks the printed lines against the handle just returned. It uses
    // EXPECT because gtest's ASSERT macros can't be used in a function that returns a value; a
    // failed open therefore reaches the caller as null.
    TaskHandle open()
    {
        const double zeros[4] = {0.0, 0.0, 0.0, 0.0};
        TaskHandle task = nullptr;
        const std::string out = run([&] { task = aoquad_play_4ch_init_ptp(10.0, zeros); });
        EXPECT_EQ(out, openLines(task));
        return task;
    }
    // Sends one level to all four channels. The status is returned and the printed text is left in
    // lastOut, which the next write overwrites. A write expected to fail needs input for the
    // prompt.
    int32 write(TaskHandle task, double level, const std::string &input = "")
    {
        const double levels[4] = {level, level, level, level};
        // No test expects -1, so a result that was never stored can't pass for a real status.
        int32 result = -1;
        lastOut = run([&] { result = aoquad_play_4ch_ptp(task, levels); }, input);
        return result;
    }
    std::string lastOut;
};

TEST_F(SinglePoint, OpensWithFourZerosAndPrintsTheHandleTwice)
{
    const TaskHandle task = open();
    EXPECT_NE(task, nullptr);
    EXPECT_EQ(trace(), kOpenTrace);
    EXPECT_EQ(outputs(), (std::vector<double>{0.0, 0.0, 0.0, 0.0}));
    EXPECT_EQ(liveTasks(), 1);
}

TEST_F(SinglePoint, WritesSetAllFourOutputsAtOnceAndPrintNothing)
{
    const TaskHandle task = open();
    // The levels change sign, reach the upper limit of 1 and come back to 0 and 0.1, so an output
    // that kept an earlier value would show.
    for (const double level : {0.1, -0.25, 1.0, 0.0, 0.1}) {
        EXPECT_EQ(write(task, level), 0);
        EXPECT_EQ(lastOut, "");
        EXPECT_EQ(outputs(), (std::vector<double>{level, level, level, level}));
    }
    const auto writes = linesStartingWith(traceLines(), "DAQmxWriteAnalogF64");
    // Six writes are the open's zeros plus the five levels above. Index 0 is the open's, so index
    // 1 is the first 0.1.
    ASSERT_EQ(writes.size(), 6u);
    EXPECT_EQ(writes[1], "DAQmxWriteAnalogF64(#1, 1, 1, 10, 1, [0.1, 0.1, 0.1, 0.1], NULL, NULL) = 0");

    int32 closed = -1;
    EXPECT_EQ(run([&] { closed = aoquad_play_4ch_stop_ptp(task); }), "");
    EXPECT_EQ(closed, 0);
    const auto lines = traceLines();
    // The order matters: the task is stopped before it is cleared.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"DAQmxStopTask(#1) = 0", "DAQmxClearTask(#1) = 0"}));
    EXPECT_EQ(liveTasks(), 0);
}

TEST_F(SinglePoint, TheUnusedArgumentHasNoEffect)
{
    const double zeros[4] = {0.0, 0.0, 0.0, 0.0};
    for (const double unused : {0.0, -1e300, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(unused);
        // gtest calls SetUp once per test, so each round repeats it: the full trace must hold this
        // round's calls alone, with its task numbered #1 again.
        SetUp();
        TaskHandle task = nullptr;
        const std::string out = run([&] { task = aoquad_play_4ch_init_ptp(unused, zeros); });
        EXPECT_EQ(out, openLines(task));
        EXPECT_EQ(trace(), kOpenTrace);
        EXPECT_NE(task, nullptr);
    }
}

TEST_F(SinglePoint, OpenRepeatsTheSelfTestOnlyWhileItAnswersExactlyOne)
{
    // Calls 1 and 2 answer 1 and call 3 answers -200020. The third answer ends the repeats, and
    // although it is an error the open still succeeds, giving three self-tests in all.
    failWith("DAQmxSelfTestDevice#1-2=1,DAQmxSelfTestDevice#3=-200020");
    EXPECT_NE(open(), nullptr);
    EXPECT_EQ(linesStartingWith(traceLines(), "DAQmxSelfTestDevice").size(), 3u);
}

// A chassis that answers 1 for ever: the open gives up on its self-test
// within its bound, and then goes on as the driver lets it.
TEST_F(SinglePoint, OpenBoundsASelfTestThatAlwaysAnswersOne)
{
    // Without a "#" call number the rule applies to every self-test.
    failWith("DAQmxSelfTestDevice=1");
    EXPECT_NE(open(), nullptr);
    const auto selfTests = linesStartingWith(traceLines(), "DAQmxSelfTestDevice");
    EXPECT_GT(selfTests.size(), 1u);
    EXPECT_LE(selfTests.size(), 1000u);
}

TEST_F(SinglePoint, AFailedCreationReturnsZeroAndStopsNothing)
{
    failWith("DAQmxCreateTask=-200018");
    const double zeros[4] = {};
    // Starts non-null, so the null checked below must have come from the open itself.
    TaskHandle task = reinterpret_cast<TaskHandle>(1);
    const std::string out = run([&] { task = aoquad_play_4ch_init_ptp(10.0, zeros); }, "xy");
    EXPECT_EQ(task, nullptr);
    EXPECT_EQ(out.rfind("DAQmx Error: ", 0), 0u) << out;
    EXPECT_EQ(out.substr(out.size() - std::string(kPrompt).size()), kPrompt);
    EXPECT_EQ(unreadInput(), "y");
    EXPECT_TRUE(linesStartingWith(traceLines(), "DAQmxStopTask").empty());
    EXPECT_TRUE(linesStartingWith(traceLines(), "DAQmxClearTask").empty());
}

// A failure after creation ends the open with the task stopped and cleared.
TEST_F(SinglePoint, AFailedOpenLeavesNoTask)
{
    // These are the three driver calls the open makes once the task exists. Each must end in the
    // same cleanup, whichever one fails.
    for (const char *rule : {"DAQmxCreateAOVoltageChan=-200018", "DAQmxWriteAnalogF64=-200018",
                             "DAQmxStartTask=-200018"}) {
        SCOPED_TRACE(rule);
        SetUp();
        failWith(rule);
        const double zeros[4] = {};
        TaskHandle task = reinterpret_cast<TaskHandle>(1);
        const std::string out = run([&] { task = aoquad_play_4ch_init_ptp(10.0, zeros); }, "x");
        EXPECT_EQ(task, nullptr);
        EXPECT_NE(out.find(std::string("DAQmx Error: ")), std::string::npos);
        EXPECT_EQ(liveTasks(), 0);
        const auto lines = traceLines();
        EXPECT_EQ(lines.back(), "DAQmxClearTask(#1) = 0");
    }
}

TEST_F(SinglePoint, AStopRefusedAtCloseRunsTheEpilogue)
{
    const TaskHandle task = open();
    // Only the first stop is refused, so the second one, made while handling the error, can
    // succeed.
    failWith("DAQmxStopTask#1=-200018");
    int32 result = -1;
    const std::string out = run([&] { result = aoquad_play_4ch_stop_ptp(task); }, "xy");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(unreadInput(), "y");
    EXPECT_EQ(out.rfind("DAQmx Error: ", 0), 0u);
    const auto lines = traceLines();
    // The size is asserted first because the lines below index back four from the end. They expect
    // the refused stop, the fetch of the error text, a second stop and the clear. The close still
    // returns 1, though the task is gone.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[lines.size() - 4].rfind("DAQmxStopTask(#1) = -200018", 0), 0u);
    EXPECT_EQ(lines[lines.size() - 3].rfind("DAQmxGetExtendedErrorInfo(", 0), 0u);
    EXPECT_EQ(lines[lines.size() - 2], "DAQmxStopTask(#1) = 0");
    EXPECT_EQ(lines[lines.size() - 1], "DAQmxClearTask(#1) = 0");
    EXPECT_EQ(liveTasks(), 0);
}

TEST_F(SinglePoint, AWriteWithHandleZeroStopsAndClearsNothing)
{
    EXPECT_EQ(write(nullptr, 0.1, "xy"), 1);
    EXPECT_EQ(lastOut, "DAQmx Error: Task specified is invalid or does not exist.\n\n"
                       "Status Code: -200088\n" + std::string(kPrompt));
    EXPECT_EQ(unreadInput(), "y");
    // The trace shows a newline inside a string as a backslash and an n, hence the doubled
    // backslashes; lastOut above holds real newlines. The trace ends after the error text, with no
    // stop or clear for a null handle.
    EXPECT_EQ(trace(), "DAQmxWriteAnalogF64(0, 1, 1, 10, 1, [...], NULL, NULL) = -200088\n"
                       "DAQmxGetExtendedErrorInfo(\"Task specified is invalid or does not exist.\\n\\n"
                       "Status Code: -200088\", 2048) = 0\n");
}

// A level the driver refuses ends the task; later writes and the close then
// fail cleanly.
TEST_F(SinglePoint, ALevelOutsideTheRangeEndsTheTask)
{
    const TaskHandle task = open();
    EXPECT_EQ(write(task, 0.5), 0);
    // The channels were created for -1 to 1, so 0.5 is accepted and 1.5 is refused. The outputs
    // then stay at 0.5, the last accepted level, even after the task is cleared.
    EXPECT_EQ(write(task, 1.5, "x"), 1);
    EXPECT_NE(lastOut.find("DAQmx Error: "), std::string::npos);
    EXPECT_EQ(liveTasks(), 0);
    EXPECT_EQ(outputs(), (std::vector<double>{0.5, 0.5, 0.5, 0.5}));

    EXPECT_EQ(write(task, 0.1, "x"), 1);
    EXPECT_NE(lastOut.find("Task specified is invalid or does not exist."), std::string::npos);
    int32 closed = -1;
    // The handle still has its old value but names no task, so the close fails too and needs a
    // character for its prompt.
    run([&] { closed = aoquad_play_4ch_stop_ptp(task); }, "x");
    EXPECT_EQ(closed, 1);
}

TEST_F(SinglePoint, ANullLevelsArrayIsRefusedBeforeAnyDriverCall)
{
    TaskHandle task = reinterpret_cast<TaskHandle>(1);
    const std::string refusal =
        "Invalid argument: levels array is NULL\n" + std::string(kPrompt);
    EXPECT_EQ(run([&] { task = aoquad_play_4ch_init_ptp(10.0, nullptr); }, "xy"), refusal);
    EXPECT_EQ(task, nullptr);
    EXPECT_EQ(unreadInput(), "y");
    int32 result = -1;
    // The handle 1 belongs to no task. That does no harm here, because the null array is refused
    // before the handle reaches the driver; the empty trace below covers both calls.
    EXPECT_EQ(run([&] { result = aoquad_play_4ch_ptp(reinterpret_cast<TaskHandle>(1), nullptr); },
                  "xy"),
              refusal);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(trace(), "");
}

// Playbacks and single-point tasks follow each other in one process.
TEST_F(SinglePoint, FollowsAndPrecedesAPlayback)
{
    // The length must match the count of 20 passed to the playback below, which reads this one
    // array for all four channels.
    const std::vector<double> ch(20, 0.25);
    auto play = [&] {
        int32 result = -1;
        run([&] { result = aoquad_play_4ch(ch.data(), ch.data(), ch.data(), ch.data(), 20, 1000.0, 10); });
        return result;
    };
    EXPECT_EQ(play(), 0);
    const TaskHandle task = open();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(write(task, 0.1), 0);
    int32 closed = -1;
    run([&] { closed = aoquad_play_4ch_stop_ptp(task); });
    EXPECT_EQ(closed, 0);
    // The second playback runs after the close, so it would show a single-point task that still
    // held the module.
    EXPECT_EQ(play(), 0);
    EXPECT_EQ(liveTasks(), 0);
}

}  // namespace
