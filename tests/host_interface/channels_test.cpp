// Outputs of any channel list: the list expanded by the library, its
// names, every _n function on sub-lists of the default module (played bit
// for bit through the capture at time scale 0 and 1), the four-channel
// forms refused on other counts, and the lists refused before any driver
// call.
#include "host_fixture.h"

#include "daqmxsim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Tests opening outputs on arbitrary channel lists against the simulated driver. Most tests open a
// list, drive it through the _n functions and compare the driver's capture with the source signal
// bit for bit, channel c of the signal on position c of the list; the others check refusals, error
// texts and the driver trace. The order matters: time scale and device layout are set before the
// open or the playback they concern, record() names a new capture before each playback that a test
// compares run by run, and the capture is read only once the playback has ended. Handles from
// openList are also kept in opened_, so a test that closes one itself clears opened_ afterwards.
class Channels : public RecordingHost {
protected:
    aoquad_outputs *openList(const char *list, float64 minVolts = -1, float64 maxVolts = 1)
    {
        // A failed open is only an EXPECT, so the test goes on and may get a null pointer back; a
        // null handle is not kept in opened_.
        aoquad_outputs *outputs = nullptr;
        EXPECT_EQ(aoquad_outputs_open_channels(list, minVolts, maxVolts, &outputs), 0)
            << list << ": " << lastError().text;
        if (outputs != nullptr)
            opened_.push_back(outputs);
        return outputs;
    }

    // The capture holds, scan by scan, the list's channels (the outputs
    // `outputs` of cDAQ1Mod1) playing `played` scans of the first `period`
    // scans of `signal` (its channel c on the list's channel c), round and
    // round.
    void expectCaptured(const TestSignal &signal, const std::vector<int> &outputs,
                        std::int64_t played, std::int64_t period = 0)
    {
        // Zero stands for a signal played once from end to end, so the modulo below never divides
        // by zero for a signal that has scans.
        if (period == 0)
            period = signal.nObs;
        const std::vector<double> samples = captured();
        const int width = capturedChannels();
        // This check comes before the division by width below, so an empty capture fails here
        // instead of dividing by zero. ASSERT returns from this helper only; the calling test runs
        // on.
        ASSERT_EQ(width, static_cast<int>(outputs.size()));
        ASSERT_EQ(samples.size() / static_cast<std::size_t>(width),
                  static_cast<std::size_t>(played));
        // Only the number of entries in outputs is used. Columns follow the list, so for ao3:2
        // column 0 is compared with signal channel 0, although it is output 3.
        const std::size_t k = outputs.size();
        for (std::int64_t i = 0; i < played; ++i) {
            // With 3000 scans played and a period of 1000, scan 2500 is compared with sample 500
            // of the signal.
            const std::size_t at = static_cast<std::size_t>(i % period);
            for (std::size_t c = 0; c < k; ++c) {
                // The capture holds the task's channels in the task's order.
                const std::size_t column = c;
                // Samples are interleaved scan by scan: with two channels, scan 3 of channel 1 is
                // at 3 * 2 + 1 = 7.
                const double got = samples[static_cast<std::size_t>(i) * width + column];
                // Comparing bytes is stricter than ==: it tells 0.0 from -0.0, and leaves no room
                // for rounding on the way to the driver.
                ASSERT_EQ(std::memcmp(&got, &signal.samples[c][at], sizeof got), 0)
                    << "scan " << i << ", channel " << c;
            }
        }
    }
};

// Gives the pointer array the _n functions take, for the first k channels of the signal. It holds
// plain pointers and no samples, so the signal must outlive it.
std::vector<const double *> pointersTo(const TestSignal &signal, std::size_t k)
{
    std::vector<const double *> ch;
    for (std::size_t c = 0; c < k; ++c) ch.push_back(signal.channel(static_cast<int>(c)));
    return ch;
}

// One list as the caller writes it, the output numbers it stands for in playing order, and the
// text the library gives back. A descending range counts down: ao3:2 is {3, 2}.
struct Sublist {
    const char *list;
    std::vector<int> outputs;
    const char *names;
};

// A single channel, a descending range, a list with stray spaces whose range repeats "ao" after
// the colon, and a whole module reversed. The playback test below picks rows by index, so new rows
// belong at the end.
const Sublist kSublists[] = {
    {"cDAQ1Mod1/ao1", {1}, "cDAQ1Mod1/ao1"},
    {"cDAQ1Mod1/ao3:2", {3, 2}, "cDAQ1Mod1/ao3, cDAQ1Mod1/ao2"},
    {" cDAQ1Mod1/ao0 , cDAQ1Mod1/ao2:ao3", {0, 2, 3}, "cDAQ1Mod1/ao0, cDAQ1Mod1/ao2, cDAQ1Mod1/ao3"},
    {"cDAQ1Mod1/ao3:0", {3, 2, 1, 0}, "cDAQ1Mod1/ao3, cDAQ1Mod1/ao2, cDAQ1Mod1/ao1, cDAQ1Mod1/ao0"},
};

TEST_F(Channels, AListIsExpandedInItsOrderAndNamedAsTheDriverListsIt)
{
    for (const Sublist &s : kSublists) {
        SCOPED_TRACE(s.list);
        aoquad_outputs *outputs = openList(s.list);
        // Starts at a value no list can give, so a call that leaves the count unwritten is
        // noticed.
        int32 count = -1;
        char names[256];
        ASSERT_EQ(aoquad_outputs_channels(outputs, &count, names, sizeof names), 0);
        EXPECT_EQ(count, static_cast<int32>(s.outputs.size()));
        EXPECT_STREQ(names, s.names);
        ASSERT_EQ(aoquad_outputs_channels(outputs, &count, nullptr, 0), 0) << "names may be NULL";
        // A buffer too small: cut, terminated, and refused.
        char small[8];
        EXPECT_EQ(aoquad_outputs_channels(outputs, &count, small, sizeof small),
                  AOQUAD_ERROR_INVALID_ARGUMENT);
        // Eight bytes hold seven characters and the terminator, so each of these lists is cut to
        // "cDAQ1Mo".
        EXPECT_EQ(std::string(small), std::string(s.names).substr(0, 7));
    }
}

// Plays the same signal by play, start, loop and stream on one handle in turn, then sets steady
// levels, so it also shows that a handle can be used again after each kind of playback.
TEST_F(Channels, EveryNFunctionPlaysItsChannelsBitForBitAtTimeScale0And1)
{
    const TestSignal signal(3000);
    // Numbers the captures so that no two playbacks share a name: 2 time scales, 3 lists and 4
    // playbacks make 24.
    int run = 0;
    for (const double scale : {0.0, 1.0}) {
        for (const Sublist &s : {kSublists[0], kSublists[1], kSublists[3]}) {
            SCOPED_TRACE(std::string(s.list) + " at time scale " + std::to_string(scale));
            const std::size_t k = s.outputs.size();
            const int32 n = static_cast<int32>(k);
            const std::vector<const double *> ch = pointersTo(signal, k);
            ASSERT_EQ(daqmxsim_set_time_scale(scale), 0);
            aoquad_outputs *outputs = openList(s.list);

            record(std::to_string(++run).c_str());
            // No wait follows, unlike start_n below: play_n returns when the playback is over, so
            // the capture can be read at once.
            ASSERT_EQ(aoquad_outputs_play_n(outputs, ch.data(), n, signal.nObs, 10000.0, 700), 0)
                << lastError().text;
            expectCaptured(signal, s.outputs, signal.nObs);

            record(std::to_string(++run).c_str());
            ASSERT_EQ(aoquad_outputs_start_n(outputs, ch.data(), n, signal.nObs, 10000.0, 0), 0)
                << lastError().text;
            // start_n returns while the outputs may still be playing; without this wait the
            // capture could be read half filled.
            ASSERT_EQ(aoquad_outputs_wait(outputs, -1), 0) << lastError().text;
            expectCaptured(signal, s.outputs, signal.nObs);

            record(std::to_string(++run).c_str());
            ASSERT_EQ(aoquad_outputs_loop_n(outputs, ch.data(), n, 1000, 10000.0, 3), 0)
                << lastError().text;
            ASSERT_EQ(aoquad_outputs_wait(outputs, -1), 0) << lastError().text;
            // The first 1000 scans played three times make 3000 captured scans that repeat with
            // period 1000.
            expectCaptured(signal, s.outputs, 3000, 1000);

            record(std::to_string(++run).c_str());
            // A buffer of 0.2 s: the last writes go to a running generation, with
            // room to spare for a slow machine.
            ASSERT_EQ(aoquad_outputs_stream_begin(outputs, 10000.0, 2000), 0) << lastError().text;
            // 3000 scans in pieces of 700 make four full writes and a last one of 200, so a short
            // final piece is covered too.
            for (std::int64_t from = 0; from < signal.nObs; from += 700) {
                std::vector<const double *> piece;
                // Each write takes pointers to the start of its own piece, so every channel's
                // pointer moves on by the scans already written.
                for (const double *c : ch) piece.push_back(c + from);
                // The template argument is spelled out because std::min needs both operands of one
                // type, and 700 is an int.
                const int32 scans = static_cast<int32>(std::min<std::int64_t>(700, signal.nObs - from));
                int32 written = -1;
                ASSERT_EQ(aoquad_outputs_stream_write_n(outputs, piece.data(), n, scans, -1, &written), 0)
                    << lastError().text;
                EXPECT_EQ(written, scans);
            }
            // The stream is ended first and then waited for; the capture is complete only after
            // both.
            ASSERT_EQ(aoquad_outputs_stream_end(outputs), 0) << lastError().text;
            ASSERT_EQ(aoquad_outputs_wait(outputs, -1), 0) << lastError().text;
            expectCaptured(signal, s.outputs, signal.nObs);

            // Powers of two are exact in binary, so the levels can be compared with ==. There are
            // four values, of which set_n is told to use the first n.
            const std::vector<double> levels = {0.5, -0.25, 0.125, -0.0625};
            ASSERT_EQ(aoquad_outputs_set_n(outputs, levels.data(), n), 0) << lastError().text;
            // The local variable hides the fixture's method of the same name even within its own
            // initializer, so this-> is needed.
            const std::vector<double> held = this->held();
            for (std::size_t c = 0; c < k; ++c)
                EXPECT_EQ(held[static_cast<std::size_t>(s.outputs[c])], levels[c]) << c;
            float64 rate = 0;
            ASSERT_EQ(aoquad_outputs_actual_rate(outputs, &rate), 0);
            EXPECT_EQ(rate, 10000.0) << "a rate that divides the timebase";
            aoquad_outputs_close(outputs);
            // The handle is closed already; left in opened_, it would be a stale pointer there.
            opened_.clear();
        }
    }
}

// Opens two channels and calls each four-channel form, then the _n forms with a count of 3 or 4.
// All must be refused by the library itself, with a text that helps the caller.
TEST_F(Channels, TheFourChannelFormsAreRefusedOnOtherCountsAndTheNFormsOnAnotherCount)
{
    const TestSignal signal(100);
    aoquad_outputs *two = openList("cDAQ1Mod1/ao0:1");
    const std::vector<const double *> ch = pointersTo(signal, 4);
    const double levels[4] = {0, 0, 0, 0};
    int32 written = -1;
    silently([&] {
        // Elements of a braced list are evaluated in order, so the five calls run from top to
        // bottom before any result is checked.
        const int32 refused[] = {
            aoquad_outputs_set(two, levels),
            aoquad_outputs_play(two, ch[0], ch[1], ch[2], ch[3], 100, 1000.0, 0),
            aoquad_outputs_start(two, ch[0], ch[1], ch[2], ch[3], 100, 1000.0, 0),
            aoquad_outputs_loop(two, ch[0], ch[1], ch[2], ch[3], 100, 1000.0, 1),
            aoquad_outputs_stream_write(two, ch[0], ch[1], ch[2], ch[3], 10, 0, &written),
        };
        // Matches refused index by index; used only to name the form in a failure message.
        const char *forms[] = {"aoquad_outputs_set_n", "aoquad_outputs_play_n",
                               "aoquad_outputs_start_n", "aoquad_outputs_loop_n",
                               "aoquad_outputs_stream_write_n"};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(refused[i], AOQUAD_ERROR_INVALID_ARGUMENT) << forms[i];
        }
        // Called once more so that the text read next belongs to this very form.
        EXPECT_EQ(aoquad_outputs_stream_write(two, ch[0], ch[1], ch[2], ch[3], 10, 0, &written),
                  AOQUAD_ERROR_INVALID_ARGUMENT);
        const std::string text = lastError().text;
        EXPECT_NE(text.find("have 2 channels"), std::string::npos) << text;
        EXPECT_NE(text.find("aoquad_outputs_stream_write_n"), std::string::npos) << text;
        // It was -1 before the calls: a refused write still reports that 0 scans were written.
        EXPECT_EQ(written, 0);
        EXPECT_EQ(aoquad_outputs_play_n(two, ch.data(), 3, 100, 1000.0, 0),
                  AOQUAD_ERROR_INVALID_ARGUMENT);
        EXPECT_NE(lastError().text.find("nChannels is 3: the outputs have 2 channels"),
                  std::string::npos)
            << lastError().text;
        EXPECT_EQ(aoquad_outputs_set_n(two, levels, 4), AOQUAD_ERROR_INVALID_ARGUMENT);
    });
    // Nothing reached the driver after the open.
    EXPECT_TRUE(timeline().empty());
    // The two-channel handle is still open here, so an open handle at rest keeps no driver task.
    EXPECT_EQ(liveTasks(), 0);
    // On four channels the four-channel forms are the same as ever.
    aoquad_outputs *four = openList("cDAQ1Mod1/ao0:3");
    ASSERT_EQ(aoquad_outputs_play(four, ch[0], ch[1], ch[2], ch[3], 100, 1000.0, 0), 0)
        << lastError().text;
    expectCaptured(signal, {0, 1, 2, 3}, 100);
}

TEST_F(Channels, ListsTheLibraryCannotTakeAreRefusedBeforeAnyDriverCall)
{
    std::string many;
    // 257 names, one more than the 256 channels the library takes; the separator is put before
    // each name but the first.
    for (int i = 0; i < 257; ++i) many += (i ? "," : "") + std::string("cDAQ1Mod1/ao0");
    const std::string longDevice = std::string(300, 'x');
    // In order: too many channels by name and by range (0 to 256 is 257), no channel part, no
    // number, an empty item, a range end that is no number, and a device name over 255 bytes.
    const std::string cases[] = {
        many, "cDAQ1Mod1/ao0:256", "cDAQ1Mod1", "cDAQ1Mod1/ao", "cDAQ1Mod1/ao0,,cDAQ1Mod1/ao1",
        "cDAQ1Mod1/ao0:x", longDevice + "/ao0",
    };
    for (const std::string &list : cases) {
        // The first list is 3597 characters long, so the trace shows only its beginning.
        SCOPED_TRACE(list.substr(0, 60));
        // A non-null marker that is never dereferenced: finding null afterwards proves that the
        // refused open cleared the pointer.
        aoquad_outputs *outputs = reinterpret_cast<aoquad_outputs *>(1);
        EXPECT_EQ(aoquad_outputs_open_channels(list.c_str(), -1, 1, &outputs),
                  AOQUAD_ERROR_INVALID_ARGUMENT);
        EXPECT_EQ(outputs, nullptr);
    }
    // Checked once after the loop, as the trace would show a driver call made by any of the cases.
    EXPECT_EQ(trace(), "") << "no driver call";
    // So is a device name longer than the library keeps, for open.
    aoquad_outputs *outputs = nullptr;
    EXPECT_EQ(aoquad_outputs_open(longDevice.c_str(), -1, 1, &outputs),
              AOQUAD_ERROR_INVALID_ARGUMENT);
    EXPECT_NE(lastError().text.find("longer than 255 bytes"), std::string::npos)
        << lastError().text;
    EXPECT_EQ(trace(), "") << "no driver call";
}

TEST_F(Channels, TheLongestNamesOfTheMostChannelsAreReadWholeAndLeftToTheDriver)
{
    // 256 channels of a device of 255 bytes, a prefix of 15 letters and
    // numbers of 5 and 6 digits: the longest expansion the library takes.
    const std::string device(255, 'D');
    // 100000 - 99745 + 1 = 256 channels. The range crosses from 5 to 6 digits, so its last name is
    // one byte longer than the others; the names alone take 255 * 276 + 277 = 70657 bytes.
    const std::string list = device + "/aaaaaaaaaaaaaaa99745:100000";
    aoquad_outputs *outputs = reinterpret_cast<aoquad_outputs *>(1);
    // A status of the driver and not AOQUAD_ERROR_INVALID_ARGUMENT: the list passed the library's
    // own checks and failed only because no such device exists.
    EXPECT_EQ(aoquad_outputs_open_channels(list.c_str(), -1, 1, &outputs), -200220)
        << lastError().text;
    EXPECT_EQ(outputs, nullptr);
    // Looks for all 255 bytes of the name, so a name cut on its way into the text would fail here.
    EXPECT_NE(lastError().text.find("self-testing the device " + device), std::string::npos)
        << lastError().text;
    EXPECT_EQ(liveTasks(), 0);
}

TEST_F(Channels, AListTheDriverRefusesFailsTheOpenWithItsStatusAndLeavesNoTask)
{
    aoquad_outputs *outputs = nullptr;
    // The list is well formed, so the library lets it through, but the module's outputs end at ao3
    // and the driver refuses it.
    EXPECT_EQ(aoquad_outputs_open_channels("cDAQ1Mod1/ao4", -1, 1, &outputs), -200170);
    EXPECT_EQ(outputs, nullptr);
    EXPECT_NE(lastError().text.find("Physical channel specified does not exist"), std::string::npos)
        << lastError().text;
    EXPECT_EQ(liveTasks(), 0);
}

TEST_F(Channels, NoListOpensWhatTheDefaultOpenOpensWithTheSameDriverCalls)
{
    aoquad_outputs *outputs = nullptr;
    ASSERT_EQ(aoquad_outputs_open(nullptr, -1, 1, &outputs), 0);
    aoquad_outputs_close(outputs);
    // Copied before the fixture is restarted below; this is the trace of one open and one close on
    // a fresh driver.
    const std::vector<std::string> byOpen = traceLines();
    // The cast gives both elements the type const char *; a bare nullptr beside "" would leave the
    // list's type undeducible.
    for (const char *none : {static_cast<const char *>(nullptr), ""}) {
        // Restarting the fixture gives each case a trace of its own, which can then be compared
        // whole with the first one.
        TearDown();
        SetUp();
        ASSERT_EQ(aoquad_outputs_open_channels(none, -1, 1, &outputs), 0);
        int32 count = 0;
        char names[128];
        ASSERT_EQ(aoquad_outputs_channels(outputs, &count, names, sizeof names), 0);
        EXPECT_EQ(count, 4);
        EXPECT_STREQ(names, "cDAQ1Mod1/ao0, cDAQ1Mod1/ao1, cDAQ1Mod1/ao2, cDAQ1Mod1/ao3");
        aoquad_outputs_close(outputs);
        // The call of aoquad_outputs_channels above is not in byOpen, so equal traces also show
        // that reading the names makes no driver call.
        EXPECT_EQ(traceLines(), byOpen);
    }
}

TEST_F(Channels, DriverInfoListsTheChassisFirstThenTheModules)
{
    // The list names only a module; the chassis in the expected text is found by the library.
    openList("cDAQ1Mod1/ao2");
    char text[2048];
    ASSERT_EQ(aoquad_driver_info(text, sizeof text), 0);
    EXPECT_NE(std::string(text).find("device: cDAQ1 (cDAQ-9181, simulated), module cDAQ1Mod1 "
                                     "(NI 9263, simulated)"),
              std::string::npos)
        << text;
}

TEST_F(Channels, ASecondStartOnOneChassisSaysWhyAndNamesTheOutputsThatPlay)
{
    // In real time the first playback is still running when the second start is tried.
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    const TestSignal signal(1000);
    aoquad_outputs *first = openList("cDAQ1Mod1/ao0:1");
    aoquad_outputs *second = openList("cDAQ1Mod1/ao2");
    const std::vector<const double *> ch = pointersTo(signal, 2);
    // One round lasts 0.1 s (1000 scans at 10000 scans/s); with a repeat count of 0 the loop goes
    // on until the abort below.
    ASSERT_EQ(aoquad_outputs_loop_n(first, ch.data(), 2, signal.nObs, 10000.0, 0), 0)
        << lastError().text;
    // The refusal comes from the driver, with its own status; the library adds to the text which
    // of its outputs hold the chassis.
    EXPECT_EQ(aoquad_outputs_start_n(second, ch.data(), 1, signal.nObs, 10000.0, 0), -50103);
    const std::string text = lastError().text;
    EXPECT_NE(text.find("The specified resource is reserved"), std::string::npos) << text;
    EXPECT_NE(text.find("one sample-clock-timed output task at a time, and other outputs of this "
                        "process play on it: cDAQ1Mod1/ao0, cDAQ1Mod1/ao1."),
              std::string::npos)
        << text;
    ASSERT_EQ(aoquad_outputs_abort(first), 0);
    // The same handle and the same call as before: a refused start leaves the outputs usable once
    // the chassis is free.
    EXPECT_EQ(aoquad_outputs_start_n(second, ch.data(), 1, signal.nObs, 10000.0, 0), 0)
        << lastError().text;
}

TEST_F(Channels, TwoModulesOfOneChassisCannotPlayAtOnceButTwoChassisCan)
{
    ASSERT_EQ(daqmxsim_set_devices("cDAQ1=cDAQ-9178;cDAQ1Mod1=NI 9264;cDAQ1Mod2=NI 9263;"
                                   "cDAQ2=cDAQ-9185;cDAQ2Mod1=NI 9263"),
              0);
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    const TestSignal signal(1000);
    const std::vector<const double *> ch = pointersTo(signal, 1);
    // Output 7 exists on the 16-output module only, which makes the two modules easy to tell apart
    // in the text.
    aoquad_outputs *first = openList("cDAQ1Mod1/ao7");
    aoquad_outputs *second = openList("cDAQ1Mod2/ao0");
    aoquad_outputs *elsewhere = openList("cDAQ2Mod1/ao0");
    ASSERT_EQ(aoquad_outputs_loop_n(first, ch.data(), 1, signal.nObs, 10000.0, 0), 0)
        << lastError().text;
    // Another module and no channel in common, yet refused, because the limit is one timed output
    // task for each chassis.
    EXPECT_EQ(aoquad_outputs_loop_n(second, ch.data(), 1, signal.nObs, 10000.0, 0), -50103);
    // The full stop after ao7 is part of the match, so the list of playing outputs must end there.
    EXPECT_NE(lastError().text.find("other outputs of this process play on it: cDAQ1Mod1/ao7."),
              std::string::npos)
        << lastError().text;
    // Runs while the first loop is still playing, which is the point: the limit does not reach
    // across chassis.
    EXPECT_EQ(aoquad_outputs_loop_n(elsewhere, ch.data(), 1, signal.nObs, 10000.0, 0), 0)
        << lastError().text;
}

// k channels of a test signal, channel c of it on the list's channel c.
struct ManyChannels {
    // Builds one four-channel signal for each group of four, so 20 channels need 5 and a single
    // channel needs 1. The second argument differs by group (1, then 0.2, then 1/9) to keep the
    // groups apart.
    explicit ManyChannels(std::size_t k, std::int64_t n) : signals(), nObs(n)
    {
        for (std::size_t c = 0; c < k; c += 4) signals.emplace_back(n, 1.0 / (1.0 + double(c)));
        // A second loop on purpose: signals may move its elements while it grows, so pointers are
        // taken only when it is complete. Channel 6 is channel 2 of signals[1].
        for (std::size_t c = 0; c < k; ++c)
            pointers.push_back(signals[c / 4].channel(static_cast<int>(c % 4)));
    }
    std::vector<TestSignal> signals;
    // Points into signals, so it is valid only as long as this object lives and signals is left
    // alone.
    std::vector<const double *> pointers;
    std::int64_t nObs;
};

TEST_F(Channels, OnALayoutOfTwoModulesEveryCountPlaysBitForBitInTheListsOrder)
{
    ASSERT_EQ(daqmxsim_set_devices("cDAQ1=cDAQ-9178;cDAQ1Mod1=NI 9264;cDAQ1Mod2=NI 9263"), 0);
    // Includes a list that names the second module before the first and one that runs down one
    // module and on into the other, so sorting by module or number would be caught.
    const struct {
        const char *list;
        std::size_t k;
    } lists[] = {
        {"cDAQ1Mod2/ao0:3", 4},
        {"cDAQ1Mod1/ao5", 1},
        {"cDAQ1Mod2/ao1, cDAQ1Mod1/ao0", 2},
        {"cDAQ1Mod1/ao0:15", 16},
        {"cDAQ1Mod1/ao15:0,cDAQ1Mod2/ao0:3", 20},
    };
    int run = 0;
    for (const double scale : {0.0, 1.0}) {
        ASSERT_EQ(daqmxsim_set_time_scale(scale), 0);
        for (const auto &l : lists) {
            SCOPED_TRACE(std::string(l.list) + " at time scale " + std::to_string(scale));
            const ManyChannels many(l.k, 2000);
            const int32 n = static_cast<int32>(l.k);
            aoquad_outputs *outputs = openList(l.list);
            int32 count = 0;
            ASSERT_EQ(aoquad_outputs_channels(outputs, &count, nullptr, 0), 0);
            ASSERT_EQ(count, n);
            // A lambda that returns nothing, as ASSERT requires. It reads the capture anew at each
            // call, so it must follow the end of the playback it checks.
            const auto expectPlayed = [&](std::int64_t scans, std::int64_t period) {
                const std::vector<double> samples = captured();
                ASSERT_EQ(capturedChannels(), n);
                ASSERT_EQ(samples.size(), static_cast<std::size_t>(scans) * l.k);
                for (std::int64_t i = 0; i < scans; ++i)
                    for (std::size_t c = 0; c < l.k; ++c)
                        ASSERT_EQ(std::memcmp(&samples[static_cast<std::size_t>(i) * l.k + c],
                                              many.pointers[c] + i % period, sizeof(double)),
                                  0)
                            << "scan " << i << ", channel " << c;
            };
            record(std::to_string(++run).c_str());
            ASSERT_EQ(aoquad_outputs_play_n(outputs, many.pointers.data(), n, many.nObs, 10000.0, 0), 0)
                << lastError().text;
            expectPlayed(many.nObs, many.nObs);
            record(std::to_string(++run).c_str());
            ASSERT_EQ(aoquad_outputs_loop_n(outputs, many.pointers.data(), n, 500, 10000.0, 3), 0)
                << lastError().text;
            ASSERT_EQ(aoquad_outputs_wait(outputs, -1), 0) << lastError().text;
            // 500 scans played three times are 1500 scans with period 500.
            expectPlayed(1500, 500);
            record(std::to_string(++run).c_str());
            ASSERT_EQ(aoquad_outputs_stream_begin(outputs, 10000.0, 0), 0);
            int32 written = 0;
            // The whole signal goes in one write, where the test on the default module writes in
            // pieces.
            ASSERT_EQ(aoquad_outputs_stream_write_n(outputs, many.pointers.data(), n,
                                                    static_cast<int32>(many.nObs), -1, &written),
                      0)
                << lastError().text;
            ASSERT_EQ(aoquad_outputs_stream_end(outputs), 0);
            ASSERT_EQ(aoquad_outputs_wait(outputs, -1), 0) << lastError().text;
            expectPlayed(many.nObs, many.nObs);
            // Levels, each on its own channel.
            std::vector<double> levels;
            // From 0.01 V up in steps of 0.01 V, so each channel has a level of its own and two
            // swapped channels show.
            for (std::size_t c = 0; c < l.k; ++c) levels.push_back(0.01 * double(c + 1));
            ASSERT_EQ(aoquad_outputs_set_n(outputs, levels.data(), n), 0) << lastError().text;
            char names[4096];
            ASSERT_EQ(aoquad_outputs_channels(outputs, &count, names, sizeof names), 0);
            // Takes the names from the library's own text, whose order is that of the list, so the
            // c-th name belongs to levels[c].
            std::string rest = names;
            for (std::size_t c = 0; c < l.k; ++c) {
                const std::size_t comma = rest.find(", ");
                const std::string name = rest.substr(0, comma);
                // On the last name comma is npos and the substr above took all that was left. The
                // test is needed because npos + 2 wraps round to 1.
                rest = comma == std::string::npos ? "" : rest.substr(comma + 2);
                // A value that none of the levels has, so an output left unread cannot pass.
                double volts = -99;
                ASSERT_EQ(daqmxsim_get_output(name.c_str(), &volts), 0) << name;
                EXPECT_EQ(volts, levels[c]) << name;
            }
            aoquad_outputs_close(outputs);
            opened_.clear();
        }
    }
}

TEST_F(Channels, TheOpenSelfTestsEachChassisOnceAndChecksTheListAtTheWidestRange)
{
    ASSERT_EQ(daqmxsim_set_devices(
                  "cDAQ1=cDAQ-9178;cDAQ1Mod1=NI 9264;cDAQ1Mod2=NI 9263;cDAQ2=cDAQ-9185;cDAQ2Mod4=NI 9263"),
              0);
    openList("cDAQ1Mod2/ao0,cDAQ1Mod1/ao3,cDAQ1Mod2/ao1", -1, 1);
    // Three channels on two modules of one chassis give a single self-test, and the next line
    // shows that it is the chassis that is tested. The second chassis of the layout is left out,
    // as the list does not name it.
    EXPECT_EQ(linesStartingWith(traceLines(), "DAQmxSelfTestDevice").size(), 1u) << trace();
    EXPECT_EQ(linesStartingWith(traceLines(), "DAQmxSelfTestDevice(\"cDAQ1\")").size(), 1u);
    const std::vector<std::string> check = linesStartingWith(traceLines(), "DAQmxCreateAOVoltageChan");
    ASSERT_EQ(check.size(), 1u);
    // The open asked for -1 to 1 V, but the driver sees -10 to 10 in this one call, made for the
    // whole list.
    EXPECT_NE(check[0].find(", -10, 10, "), std::string::npos) << check[0];
    char text[2048];
    ASSERT_EQ(aoquad_driver_info(text, sizeof text), 0);
    // Modules appear in the order the list first names them, so cDAQ1Mod2 comes first, and once
    // although two items name it.
    EXPECT_NE(std::string(text).find("device: cDAQ1 (cDAQ-9178, simulated), module cDAQ1Mod2 (NI "
                                     "9263, simulated), module cDAQ1Mod1 (NI 9264, simulated)"),
              std::string::npos)
        << text;
    // Channels of two chassis cannot share a task: the driver says so.
    aoquad_outputs *outputs = nullptr;
    // Only the sign is checked: any negative status counts as a refusal, whichever one the driver
    // picks.
    EXPECT_LT(aoquad_outputs_open_channels("cDAQ1Mod2/ao0,cDAQ2Mod4/ao0", -1, 1, &outputs), 0);
    EXPECT_EQ(outputs, nullptr);
    EXPECT_EQ(liveTasks(), 0);
}

}  // namespace
