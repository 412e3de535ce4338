// Block playback on the simulated chassis: console lines, driver calls and
// their order, failures of each examined call, and arguments outside the
// players' domain.
#define AOQUAD_NO_MAIN
#include "aoquad.h"
#include "daqmxsim.h"
#include "simulated_chassis.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Four channels whose samples tell where they come from: channel c, scan i
// holds c / 10 + i * 1e-7 (all inside the -1..1 V range).
struct Signal {
    // The four vectors start as n zeros each and are then filled from value(), so a test can
    // recompute the expected sample for a channel and scan without looking at the arrays. n must
    // not be negative, because it is cast to an unsigned size.
    explicit Signal(int n) : channel(4, std::vector<double>(static_cast<std::size_t>(n)))
    {
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < n; ++i)
                channel[c][i] = value(c, i);
    }
    // Channel 2 at scan 10 holds 0.2 + 10 * 1e-7 = 0.200001. The longest signal here has 6000000
    // scans, whose last sample on channel 3 is 0.8999999, still below 1 V. The scan is 64-bit so
    // that callers can pass a product of block number and block length.
    static double value(int c, std::int64_t i) { return c / 10.0 + static_cast<double>(i) * 1e-7; }
    // The pointer is borrowed from the vector: it stays valid while the Signal lives and its
    // channels are not resized.
    const double *operator[](int c) const { return channel[c].data(); }
    std::vector<std::vector<double>> channel;
};

// nObs is passed on as given and not compared with the length of s, so a call that really plays
// must keep it within the signal.
int32 play(const Signal &s, int32 nObs, double rate, int32 nSamplePerChannel)
{
    return aoquad_play_4ch(s[0], s[1], s[2], s[3], nObs, rate, nSamplePerChannel);
}

// The write line of the block that starts at scan `scan`.
std::string writeLine(int task, int32 nSamplePerChannel, std::int64_t scan)
{
    // After the block length come autoStart 0 (the task is started by a separate call), timeout -1
    // (wait without limit) and data layout 1 (grouped by scan). The number before NULL is the
    // count of samples per channel the driver reports as written.
    std::string line = "DAQmxWriteAnalogF64(#" + std::to_string(task) + ", " +
                       std::to_string(nSamplePerChannel) + ", 0, -1, 1, [";
    // The trace shows the first four values of the buffer. In an interleaved buffer these are
    // channels 0 to 3 of one scan, so they reveal both a wrong offset and a wrong channel order.
    for (int c = 0; c < 4; ++c)
        line += traceNumber(Signal::value(c, scan)) + ", ";
    return line + "...], " + std::to_string(nSamplePerChannel) + ", NULL) = 0";
}

// The first five and last five of the 40 interleaved samples. The tail is channel 3 of scan 8
// (0.01) followed by the whole of scan 9: 0.02, 0.02, 0.03, 0.01.
const char kTestSignalListing[] =
    "[+0.010, +0.010, +0.010, +0.010, +0.020, ...+0.010, +0.020, +0.020, +0.030, +0.010] "
    "(40 samples)\n";

class BlockPlayer : public SimulatedChassis {};

TEST_F(BlockPlayer, PlaysOneBlockOfTenWithTheConsoleLinesAndDriverCallsInOrder)
{
    // Channels 2 and 3 depart from the others near the end, so swapped channels would show in the
    // tail of the listing.
    const double v[4][10] = {
        {0.01, 0.02, 0.03, 0.04, 0.01, 0.02, 0.03, 0.04, 0.01, 0.02},
        {0.01, 0.02, 0.03, 0.04, 0.01, 0.02, 0.03, 0.04, 0.01, 0.02},
        {0.01, 0.02, 0.03, 0.04, 0.01, 0.02, 0.03, 0.01, 0.02, 0.03},
        {0.01, 0.02, 0.03, 0.04, 0.01, 0.02, 0.03, 0.04, 0.01, 0.01}};
    // The players return 0 or 1 in these tests, so -1 marks a call that never delivered its
    // result.
    int32 result = -1;
    const std::string out =
        run([&] { result = aoquad_play_4ch(v[0], v[1], v[2], v[3], 10, 10.0, 10); });
    EXPECT_EQ(result, 0);
    // nSample counts the interleaved samples of the whole signal, 4 * 10 = 40, while
    // nSamplePerChannel stays at 10.
    EXPECT_EQ(out, std::string(kTestSignalListing) +
                       "res self-test: 0 \n"
                       "checking >>> before clktiming\n"
                       "nSample: 40\n"
                       "nSamplePerChannel: 10\n"
                       "rate: 10.00\n"
                       "checking >>> after clktiming\n"
                       "checking >>> before buffering\n"
                       "checking >>> after buffering\n"
                       "cond: 1 \n"
                       "checking >>> Entering the loop\n");
    // The order matters as much as the calls: with autoStart off, the buffer is written before the
    // start, the done event is registered before anything can finish, and the reset comes after
    // the task is cleared.
    EXPECT_EQ(trace(),
              "DAQmxSelfTestDevice(\"cDAQ1\") = 0\n"
              "DAQmxCreateTask(\"task1\", #1) = 0\n"
              "DAQmxCreateAOVoltageChan(#1, \"cDAQ1Mod1/ao0:3\", \"\", -1, 1, 10348, \"\") = 0\n"
              "DAQmxCfgSampClkTiming(#1, \"\", 10, 10280, 10178, 10) = 0\n"
              "DAQmxCfgOutputBuffer(#1, 10) = 0\n"
              "DAQmxRegisterDoneEvent(#1, 0, fn, NULL) = 0\n"
              "DAQmxWriteAnalogF64(#1, 10, 0, -1, 1, [0.01, 0.01, 0.01, 0.01, ...], 10, NULL) = 0\n"
              "DAQmxStartTask(#1) = 0\n"
              "done(#1, 0)\n"
              "DAQmxWaitUntilTaskDone(#1, -1) = 0\n"
              "DAQmxStopTask(#1) = 0\n"
              "DAQmxClearTask(#1) = 0\n"
              "DAQmxResetDevice(\"cDAQ1\") = 0\n");
    EXPECT_EQ(liveTasks(), 0);
    EXPECT_EQ(unreadInput(), "");
}

// Each case keeps blocks equal to nObs / nSamplePerChannel, rounded down: 25 scans in blocks of 10
// give 2 blocks and leave 5 scans unplayed.
struct BlockCase {
    int32 nObs;
    int32 nSamplePerChannel;
    int blocks;  // whole blocks inside the signal
};

class BlockBounds : public SimulatedChassis, public ::testing::WithParamInterface<BlockCase> {};

// Only whole blocks inside the signal are played, each from its own offset;
// the tail after the last whole block is not.
TEST_P(BlockBounds, PlaysEachWholeBlockFromItsOffset)
{
    const BlockCase c = GetParam();
    const Signal s(c.nObs);
    int32 result = -1;
    const std::string out = run([&] { result = play(s, c.nObs, 100000.0, c.nSamplePerChannel); });
    EXPECT_EQ(result, 0);
    const auto lines = traceLines();
    const auto writes = linesStartingWith(lines, "DAQmxWriteAnalogF64");
    // This has to stop the test on a mismatch, since the loop below indexes writes up to c.blocks.
    ASSERT_EQ(writes.size(), static_cast<std::size_t>(c.blocks));
    // The block number is widened before it is multiplied. For 2000000 scans a block, k = 2
    // expects the write to begin with the samples of scan 4000000.
    for (int k = 0; k < c.blocks; ++k)
        EXPECT_EQ(writes[k], writeLine(1, c.nSamplePerChannel,
                                       static_cast<std::int64_t>(k) * c.nSamplePerChannel));
    // Every block is a finite generation of its own, so it brings one done event.
    EXPECT_EQ(linesStartingWith(lines, "done(").size(), static_cast<std::size_t>(c.blocks));
    // cond is printed once, before the loop.
    const std::string cond = c.blocks > 0 ? "cond: 1 \n" : "cond: 0 \n";
    EXPECT_NE(out.find(cond), std::string::npos);
    // The first and the last match being at the same place means there is just one.
    EXPECT_EQ(out.find("cond:"), out.rfind("cond:"));
    // The device reset closes the run even when no block was played.
    EXPECT_EQ(lines.back(), "DAQmxResetDevice(\"cDAQ1\") = 0");
    EXPECT_EQ(liveTasks(), 0);
}

// A signal with a tail, one shorter than a block, one that ends exactly with its last block, and a
// long one with large offsets.
INSTANTIATE_TEST_SUITE_P(Blocks, BlockBounds,
                         ::testing::Values(BlockCase{25, 10, 2}, BlockCase{5, 10, 0},
                                           BlockCase{20, 10, 2}, BlockCase{6000000, 2000000, 3}));

// Block lengths whose bounds overflow 32 bits would select a "block" outside
// the buffer; none may be played.
TEST_F(BlockPlayer, NeverPlaysABlockOutsideTheBufferWhateverTheBlockLength)
{
    // The block end in interleaved samples is 4 * length. In 32 bits the three lengths would wrap
    // to -2147483648, 0 and -4, each of which passes for an end inside the 40-sample buffer.
    const Signal s(10);
    for (const int32 length : {536870912, 1073741824, INT32_MAX}) {
        SCOPED_TRACE(length);
        int32 result = -1;
        // genX4 is called rather than play() because it prints iBlockEnd, which lets the test see
        // the bound itself.
        const std::string out = run([&] { result = genX4(s[0], s[1], s[2], s[3], 10, 10.0, length); });
        // A signal without a whole block is no error: the player has nothing to write and still
        // succeeds.
        EXPECT_EQ(result, 0);
        // 4LL makes the expected product 64-bit, for example 2147483648 for the first length.
        EXPECT_NE(out.find("iBlockEnd: " + std::to_string(4LL * length) + " \ncond: 0 \n"),
                  std::string::npos);
        EXPECT_TRUE(linesStartingWith(traceLines(), "DAQmxWriteAnalogF64").empty());
    }
}

TEST_F(BlockPlayer, GenX4AddsItsLinesForEachBlock)
{
    const Signal s(30);
    int32 result = -1;
    const std::string out = run([&] { result = genX4(s[0], s[1], s[2], s[3], 30, 10.0, 10); });
    EXPECT_EQ(result, 0);
    // The rate line comes first, directly followed by the sample listing. The rest of the listing
    // is not compared; the text after it is matched from the end of the output.
    const std::string expectedStart = "rate:    10\n[";
    EXPECT_EQ(out.substr(0, expectedStart.size()), expectedStart);
    // Beyond what aoquad_play_4ch prints, this has nObs and the bounds of the first block, counted
    // in interleaved samples: 0 to 4 * 10 = 40.
    const std::string middle = "res self-test: 0 \n"
                               "checking >>> before clktiming\n"
                               "nObs: 30\n"
                               "nSample: 120\n"
                               "nSamplePerChannel: 10\n"
                               "rate: 10.00\n"
                               "checking >>> after clktiming\n"
                               "checking >>> before buffering\n"
                               "checking >>> after buffering\n"
                               "iBlockBeg: 0 \n"
                               "iBlockEnd: 40 \n"
                               "cond: 1 \n"
                               "checking >>> Entering the loop\n";
    const std::string block = "written:               10 \n";
    // 30 scans in blocks of 10 make three rounds, and k is printed after its increment, hence 1 to
    // 3.
    const std::string expectedEnd = middle + block + "k++     1 \n" + block + "k++     2 \n" +
                                    block + "k++     3 \n";
    // The sizes are unsigned, so a shorter output would make the subtraction below wrap around.
    ASSERT_GE(out.size(), expectedEnd.size());
    EXPECT_EQ(out.substr(out.size() - expectedEnd.size()), expectedEnd);
}

// A task or a device state left over from the first playback would make the second one fail.
TEST_F(BlockPlayer, TwoPlaybacksInARowBothSucceed)
{
    const Signal s(20);
    int32 first = -1, second = -1;
    run([&] { first = play(s, 20, 1000.0, 10); });
    run([&] { second = play(s, 20, 1000.0, 10); });
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(liveTasks(), 0);
}

TEST_F(BlockPlayer, DriverWarningsCountAsSuccess)
{
    const Signal s(10);
    // The output of a run without warnings serves as the reference; the second run must print
    // exactly the same, so a warning leaves no message and no prompt.
    const std::string clean = run([&] { EXPECT_EQ(play(s, 10, 10.0, 10), 0); });
    // DAQmx reports errors as negative codes and warnings as positive ones. A check for "not 0"
    // instead of "below 0" would end the playback at the first of these calls.
    failWith("DAQmxCreateTask=200010,DAQmxCreateAOVoltageChan=200010,"
             "DAQmxCfgSampClkTiming=200010,DAQmxCfgOutputBuffer=200010,"
             "DAQmxRegisterDoneEvent=200010,DAQmxWriteAnalogF64=200010,"
             "DAQmxStartTask=200010,DAQmxWaitUntilTaskDone=200010,DAQmxStopTask=200010,"
             "DAQmxClearTask=200010,DAQmxResetDevice=200010");
    int32 result = -1;
    EXPECT_EQ(run([&] { result = play(s, 10, 10.0, 10); }), clean);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(liveTasks(), 0);
}

TEST_F(BlockPlayer, RetriesASelfTestThatFailsAFewTimes)
{
    // The rule covers calls 1 to 3, so the fourth self-test is the first to pass and the printed
    // result is 0.
    failWith("DAQmxSelfTestDevice#1-3=-201390");
    const Signal s(10);
    int32 result = -1;
    const std::string out = run([&] { result = play(s, 10, 10.0, 10); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(linesStartingWith(traceLines(), "DAQmxSelfTestDevice").size(), 4u);
    EXPECT_NE(out.find("res self-test: 0 \n"), std::string::npos);
}

TEST_F(BlockPlayer, GivesUpOnAChassisThatNeverPassesItsSelfTest)
{
    // Without a call number the rule applies to each self-test, so the player has to give up by
    // itself.
    failWith("DAQmxSelfTestDevice=-200020");
    const Signal s(10);
    int32 result = -1;
    // Two characters are offered and one is left, which shows that the prompt reads a single
    // character.
    const std::string out = run([&] { result = play(s, 10, 10.0, 10); }, "xy");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(unreadInput(), "y");
    EXPECT_NE(out.find("DAQmx Error: "), std::string::npos);
    EXPECT_NE(out.find("Status Code: -200020\nEnd of program, press Enter key to quit\n"),
              std::string::npos);
    const auto lines = traceLines();
    EXPECT_TRUE(linesStartingWith(lines, "DAQmxCreateTask").empty());
    // The exact number of attempts is left open; the test just demands that they end.
    EXPECT_LE(linesStartingWith(lines, "DAQmxSelfTestDevice").size(), 1000u);
}

// --- Every examined driver call made to fail, in turn. ------------------

struct Fault {
    // Spelled as in the trace, because it forms the failure rule, finds the failed line and names
    // the test case.
    const char *function;
    bool taskExists;  // whether the task had been created when it failed
};

class ExaminedCallFails : public SimulatedChassis, public ::testing::WithParamInterface<Fault> {};

TEST_P(ExaminedCallFails, EndsThroughTheEpilogue)
{
    const Fault f = GetParam();
    // Just the first call fails. That matters for DAQmxClearTask: the epilogue calls it again, and
    // this second call succeeds and frees the task.
    const std::string rule = std::string(f.function) + "#1=-200018";
    failWith(rule.c_str());
    const Signal s(20);
    // A second signal built from the same formula stands for the arrays as they were before the
    // call.
    const Signal original(20);
    int32 result = -1;
    const std::string out = run([&] { result = play(s, 20, 1000.0, 10); }, "xy");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(unreadInput(), "y") << "exactly one character is read";
    EXPECT_EQ(s.channel, original.channel) << "the caller's arrays are unchanged";

    // The driver's text, then the prompt, end the output.
    const std::string errorLine = "DAQmx Error: ";
    // The last error message is taken, so that the prompt checked below belongs to it and nothing
    // follows.
    const auto at = out.rfind(errorLine);
    ASSERT_NE(at, std::string::npos) << out;
    const std::string tail = out.substr(at);
    // The simulated driver's error text quotes the rule that caused it, which ties the message to
    // this fault and not to a later one.
    EXPECT_NE(tail.find(rule), std::string::npos) << tail;
    const std::string prompt = "Status Code: -200018\nEnd of program, press Enter key to quit\n";
    ASSERT_GE(tail.size(), prompt.size());
    EXPECT_EQ(tail.substr(tail.size() - prompt.size()), prompt);

    // Stopped and cleared exactly when the task had been created.
    const auto lines = traceLines();
    std::size_t failed = 0;
    // The opening bracket makes the whole function name match. The first such line is the failed
    // call, as the rule names call 1.
    while (failed < lines.size() && lines[failed].rfind(std::string(f.function) + "(", 0) != 0)
        ++failed;
    // Past this point failed + 1 is a valid position in lines, at most its end.
    ASSERT_LT(failed, lines.size());
    // The calls that follow it; a generation still running when its wait
    // failed logs its done event whenever it ends, in among them.
    std::vector<std::string> after;
    for (auto line = lines.begin() + static_cast<long>(failed) + 1; line != lines.end(); ++line) {
        if (line->rfind("done(", 0) != 0)
            after.push_back(*line);
    }
    ASSERT_FALSE(after.empty());
    // The driver keeps the extended text for the latest error, so it is fetched before the stop
    // and clear calls could replace it.
    EXPECT_EQ(after[0].rfind("DAQmxGetExtendedErrorInfo(", 0), 0u) << after[0];
    // Stays empty when DAQmxCreateTask failed, since there is no task to end. The comparison is
    // exact, so it also rules out a device reset after a failure.
    std::vector<std::string> expectedRest;
    if (f.taskExists)
        expectedRest = {"DAQmxStopTask(#1) = 0", "DAQmxClearTask(#1) = 0"};
    EXPECT_EQ(std::vector<std::string>(after.begin() + 1, after.end()), expectedRest);
    EXPECT_EQ(liveTasks(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    EachCall, ExaminedCallFails,
    ::testing::Values(Fault{"DAQmxCreateTask", false}, Fault{"DAQmxCreateAOVoltageChan", true},
                      Fault{"DAQmxCfgSampClkTiming", true}, Fault{"DAQmxCfgOutputBuffer", true},
                      Fault{"DAQmxRegisterDoneEvent", true}, Fault{"DAQmxWriteAnalogF64", true},
                      Fault{"DAQmxStartTask", true}, Fault{"DAQmxWaitUntilTaskDone", true},
                      Fault{"DAQmxClearTask", true}),
    [](const auto &info) { return std::string(info.param.function); });

// A generation that the chassis ends with an error: the done handler reports
// it and clears the task; the waiting player then fails through its
// epilogue.
TEST_F(BlockPlayer, AGenerationEndedByTheChassisFailsThroughTheDoneHandler)
{
    // The second of the three blocks is ended with an error, which shows that a good first block
    // does not hide it and that the third is never started.
    failWith("done#2=-200290");
    const Signal s(30);
    int32 result = -1;
    const std::string out = run([&] { result = play(s, 30, 1000.0, 10); }, "\n");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(unreadInput(), "");
    const auto first = out.find("DAQmx Error: ");
    // If nothing was found, first + 1 below would wrap to 0 and search from the start, so the test
    // stops here.
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(out.find("Status Code: -200290", first), std::string::npos);
    EXPECT_NE(out.find("DAQmx Error: Task specified is invalid or does not exist.", first + 1),
              std::string::npos)
        << out;
    const auto lines = traceLines();
    const auto done = linesStartingWith(lines, "done(");
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[1], "done(#1, -200290)");
    const auto waits = linesStartingWith(lines, "DAQmxWaitUntilTaskDone");
    ASSERT_EQ(waits.size(), 2u);
    // The done handler has already cleared the task when the wait returns, so the wait reports an
    // invalid task instead of the generation's own error. This is the second message in the
    // output.
    EXPECT_EQ(waits[1], "DAQmxWaitUntilTaskDone(#1, -1) = -200088");
    EXPECT_EQ(liveTasks(), 0);
}

// --- Arguments outside the players' domain: refused before anything. ----

struct Refusal {
    const char *name;
    int nullChannel;  // -1 for none
    int32 nObs;
    int32 nSamplePerChannel;
    // The complete first line of output without its line break; it is compared exactly.
    std::string line;
};

// The most scans one interleaved buffer holds: a signed 32-bit sample count,
// and 32 bytes a scan within the address space.
constexpr std::int64_t kMaxScans =
    std::min<std::int64_t>(INT32_MAX / 4, PTRDIFF_MAX / 32);

class OutsideDomain : public SimulatedChassis, public ::testing::WithParamInterface<Refusal> {};

TEST_P(OutsideDomain, IsRefusedBeforeAnyAllocationOrDriverCall)
{
    const Refusal r = GetParam();
    // Ten scans are enough even where nObs claims far more, because a refused call does not read
    // the arrays.
    const Signal s(10);
    const double *ch[4] = {s[0], s[1], s[2], s[3]};
    if (r.nullChannel >= 0)
        ch[r.nullChannel] = nullptr;
    // Both players have the same signature and must refuse with the same words.
    for (auto player : {aoquad_play_4ch, genX4}) {
        int32 result = -1;
        std::string out = run(
            [&] { result = player(ch[0], ch[1], ch[2], ch[3], r.nObs, 10.0, r.nSamplePerChannel); },
            "xy");
        // genX4 prints its rate before it checks its arguments, so that line is cut off to compare
        // the rest alike.
        if (player == genX4)
            out = out.substr(out.find('\n') + 1);  // after its rate line
        EXPECT_EQ(result, 1);
        EXPECT_EQ(out, r.line + "\nEnd of program, press Enter key to quit\n");
        EXPECT_EQ(unreadInput(), "y");
    }
    // An empty trace means that not even the self-test was called.
    EXPECT_EQ(trace(), "");
}

// With a 64-bit address space the limit is 2147483647 / 4 = 536870911 scans, so nObsTooLarge
// passes 536870912. With 32-bit pointers the second bound is smaller: 2147483647 / 32 = 67108863.
INSTANTIATE_TEST_SUITE_P(
    Arguments, OutsideDomain,
    ::testing::Values(
        Refusal{"nObsZero", -1, 0, 10, "Invalid argument: nObs is 0, it must be at least 1"},
        Refusal{"nObsNegative", -1, -5, 10, "Invalid argument: nObs is -5, it must be at least 1"},
        Refusal{"nObsTooLarge", -1, static_cast<int32>(kMaxScans + 1), 10,
                "Invalid argument: nObs is " + std::to_string(kMaxScans + 1) + ", at most " +
                    std::to_string(kMaxScans) + " samples per channel fit one interleaved buffer"},
        Refusal{"nObsLargest", -1, INT32_MAX, 10,
                "Invalid argument: nObs is 2147483647, at most " + std::to_string(kMaxScans) +
                    " samples per channel fit one interleaved buffer"},
        Refusal{"blockZero", -1, 10, 0,
                "Invalid argument: nSamplePerChannel is 0, it must be at least 1"},
        Refusal{"blockNegative", -1, 10, INT_MIN,
                "Invalid argument: nSamplePerChannel is -2147483648, it must be at least 1"},
        Refusal{"nullChannel2", 2, 10, 10, "Invalid argument: channel 2 array is NULL"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(BlockPlayer, SequenceOnCDAQDoesNothing)
{
    EXPECT_EQ(run([] { EXPECT_EQ(sequenceOnCDAQ(), 0); }), "");
    EXPECT_EQ(trace(), "");
}

}  // namespace

#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#include <sys/resource.h>
#include <unistd.h>

namespace {

// In a child limited to 1 GiB of address space, the interleaved buffer of a
// 3.2 GB signal cannot be allocated: a clear line and the epilogue's read,
// not a crash. The channel arrays are never read on that path.
// Runs in the child: exits with 42 when the player refused cleanly.
void playWithOneGibibyteOfAddressSpace(const std::string &dir)
{
    // dir is a prefix for file names, not a directory: the names are appended to it without a
    // separator.
    const std::string input = dir + "input.txt", output = dir + "output.txt";
    std::FILE *in = std::fopen(input.c_str(), "wb");
    std::fputs("xy", in);
    std::fclose(in);
    // Replaces the standard streams of the whole process, which is one reason to run this in a
    // child. Both files are opened before the address space is limited.
    if (!std::freopen(input.c_str(), "rb", stdin) || !std::freopen(output.c_str(), "wb", stdout))
        _exit(2);
    rlimit limit{};
    // The hard limit is lowered too, and an unprivileged process cannot raise it again; the child
    // ends with it.
    limit.rlim_cur = limit.rlim_max = rlim_t{1} << 30;
    setrlimit(RLIMIT_AS, &limit);
    const double tiny[1] = {0.0};
    // 100000000 scans are below the players' limit, so the arguments are accepted and the
    // allocation is what fails: 4 * 100000000 samples of 8 bytes are 3200000000 bytes, against a
    // limit of 1073741824.
    const int32 result = aoquad_play_4ch(tiny, tiny, tiny, tiny, 100000000, 10.0, 10);
    // The report may still sit in the stdout buffer; it must reach the file before the file is
    // read back.
    std::fflush(stdout);
    // The player should have taken the 'x'. What remains must be 'y' and then the end of the
    // input, in that order.
    const bool oneCharacterRead = std::getchar() == 'y' && std::getchar() == EOF;
    char text[256] = "";
    std::FILE *out = std::fopen(output.c_str(), "rb");
    // One byte is kept free for the terminator. The expected text is well below 255 bytes, and a
    // longer output would still compare unequal.
    const std::size_t n = std::fread(text, 1, sizeof text - 1, out);
    text[n] = '\0';
    const bool reported =
        std::string(text) == "Out of memory: the interleaved buffer of 400000000 samples "
                             "(3200000000 bytes) cannot be allocated\n"
                             "End of program, press Enter key to quit\n";
    // Leaves without exit handlers or static destructors, which belong to the parent's test run.
    // 42 stands apart from the codes 1 and 2 used for failures.
    _exit(result == 1 && oneCharacterRead && reported ? 42 : 1);
}

TEST(BlockPlayerMemory, ABufferThatCannotBeAllocatedIsReported)
{
    const std::string dir = ::testing::TempDir() + "aoquad_memory_" + std::to_string(getpid()) + "_";
    // The empty pattern accepts whatever the child writes to stderr; the exit code alone decides.
    EXPECT_EXIT(playWithOneGibibyteOfAddressSpace(dir), ::testing::ExitedWithCode(42), "");
    // The parent removes the files, as the child ends without any cleanup.
    std::remove((dir + "input.txt").c_str());
    std::remove((dir + "output.txt").c_str());
}

}  // namespace
#endif
