// The outputs' settings: their names, values, errors and reading; after
// playback zero after a completion, an abort, a close and a failure
// (levels read back); an armed playback fired, aborted, closed and timed
// out, and a terminal the chassis has not got.
#include "host_fixture.h"

#include "daqmxsim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Every test here works on outputs opened through the host's own functions. It changes a setting,
// runs a playback to one of its endings, and compares the returned status with what the simulated
// chassis shows: levels held, scans generated, tasks alive. Settings last from one playback to the
// next on the same outputs, so several tests configure once and then run several endings.
class Settings : public RecordingHost {
protected:
    std::string setting(aoquad_outputs *outputs, const char *name)
    {
        // The "?" differs from every value the tests expect, the empty one included, so a read
        // that writes nothing shows up. The check below is an EXPECT because an ASSERT cannot be
        // used in a function that returns a value.
        char value[256] = "?";
        EXPECT_EQ(aoquad_outputs_setting(outputs, name, value, sizeof value), 0)
            << name << ": " << lastError().text;
        return value;
    }
    int32 loopUntilAborted(aoquad_outputs *outputs, const TestSignal &wave)
    {
        // Returns with the loop still running, so the caller must abort or close it. At 1000
        // scans/s a wave of 100 scans repeats every 0.1 s, and one of 1000 scans every second.
        return aoquad_outputs_loop(outputs, wave.channel(0), wave.channel(1), wave.channel(2),
                                   wave.channel(3), wave.nObs, 1000.0, 0);
    }
};

TEST_F(Settings, EachSettingReadsBackItsDefaultAndWhatWasSet)
{
    aoquad_outputs *outputs = openOutputs(-1, 1);
    EXPECT_EQ(setting(outputs, "start_trigger"), "");
    EXPECT_EQ(setting(outputs, "start_trigger_edge"), "rising");
    EXPECT_EQ(setting(outputs, "after_playback"), "hold");
    // Each setting comes twice, first changed from its default and then put back, so a configure
    // that did nothing would fail in the first three rows.
    const char *values[][2] = {{"start_trigger", "/cDAQ1/PFI0"},
                               {"start_trigger_edge", "falling"},
                               {"after_playback", "zero"},
                               {"start_trigger", ""},
                               {"start_trigger_edge", "rising"},
                               {"after_playback", "hold"}};
    for (const auto &v : values) {
        SCOPED_TRACE(std::string(v[0]) + "=" + v[1]);
        ASSERT_EQ(aoquad_outputs_configure(outputs, v[0], v[1]), 0) << lastError().text;
        EXPECT_EQ(setting(outputs, v[0]), v[1]);
    }
}

TEST_F(Settings, NamesAndValuesItCannotTakeAreRefusedWithWhatItTakes)
{
    aoquad_outputs *outputs = openOutputs(-1, 1);
    struct Case {
        const char *name, *value, *says;
    } cases[] = {
        {"start_triger", "", "the settings are start_trigger, start_trigger_edge, after_playback"},
        {"start_trigger_edge", "up", "takes rising or falling"},
        {"after_playback", "0", "takes hold or zero"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(aoquad_outputs_configure(outputs, c.name, c.value), AOQUAD_ERROR_INVALID_ARGUMENT);
        // Only a fragment is looked for, so the rest of the message may change freely.
        EXPECT_NE(lastError().text.find(c.says), std::string::npos) << lastError().text;
    }
    EXPECT_EQ(aoquad_outputs_configure(outputs, nullptr, "x"), AOQUAD_ERROR_INVALID_ARGUMENT);
    char value[8];
    EXPECT_EQ(aoquad_outputs_setting(outputs, "start_triger", value, sizeof value),
              AOQUAD_ERROR_INVALID_ARGUMENT);
    // A buffer too small: the value cut and terminated, and refused.
    ASSERT_EQ(aoquad_outputs_configure(outputs, "start_trigger", "/cDAQ1/PFI0"), 0);
    // The value has 11 characters and needs 12 bytes. Six bytes leave room for five characters and
    // the terminator, hence "/cDAQ".
    char small[6];
    EXPECT_EQ(aoquad_outputs_setting(outputs, "start_trigger", small, sizeof small),
              AOQUAD_ERROR_INVALID_ARGUMENT);
    EXPECT_STREQ(small, "/cDAQ");
    // Zero on outputs whose range excludes 0 V.
    aoquad_outputs *positive = openOutputs(1, 5);
    // The refusal comes when the setting is made, not at the end of some later playback.
    EXPECT_EQ(aoquad_outputs_configure(positive, "after_playback", "zero"),
              AOQUAD_ERROR_INVALID_ARGUMENT);
    EXPECT_NE(lastError().text.find("0 V in the declared range, 1 to 5 V"), std::string::npos)
        << lastError().text;
    // A refused value leaves the earlier one in force.
    EXPECT_EQ(setting(positive, "after_playback"), "hold");
}

TEST_F(Settings, APlaybackThatRunsRefusesThemUntilItHasEnded)
{
    // In real time the loop is still running when the next calls reach it.
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    const TestSignal wave(100);
    aoquad_outputs *outputs = openOutputs(-1, 1);
    ASSERT_EQ(loopUntilAborted(outputs, wave), 0) << lastError().text;
    EXPECT_EQ(aoquad_outputs_configure(outputs, "after_playback", "zero"), AOQUAD_ERROR_BUSY);
    EXPECT_EQ(setting(outputs, "after_playback"), "hold") << "reading is fine";
    ASSERT_EQ(aoquad_outputs_abort(outputs), 0);
    // No wait is needed in between: once abort has returned, the settings can be changed.
    EXPECT_EQ(aoquad_outputs_configure(outputs, "after_playback", "zero"), 0) << lastError().text;
}

TEST_F(Settings, ZeroAfterPlaybackSetsEveryOutputTo0VBeforeTheCallsReturn)
{
    const TestSignal wave(1000, 0.5);
    const std::vector<double> zeros(4, 0.0);
    // Completed: play returns with the outputs at 0 V (hold keeps the last).
    aoquad_outputs *outputs = openOutputs(-1, 1);
    ASSERT_EQ(play(outputs, wave, 10000.0, 0), 0) << lastError().text;
    // Shows that the wave does not itself end at 0 V; otherwise the zeros checked below would
    // prove nothing.
    EXPECT_NE(held(), zeros);
    // Set once, this also governs the abort and the close further down.
    ASSERT_EQ(aoquad_outputs_configure(outputs, "after_playback", "zero"), 0);
    ASSERT_EQ(play(outputs, wave, 10000.0, 0), 0) << lastError().text;
    EXPECT_EQ(held(), zeros);
    // A set after it works as ever.
    const double levels[4] = {0.25, 0.25, 0.25, 0.25};
    ASSERT_EQ(aoquad_outputs_set(outputs, levels), 0) << lastError().text;
    // Aborted, in real time: abort returns with them at 0 V.
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    ASSERT_EQ(loopUntilAborted(outputs, wave), 0) << lastError().text;
    // About 100 of the 1000 scans at 1000 scans/s, so the abort lands inside the first pass.
    std::this_thread::sleep_for(100ms);
    const auto begun = std::chrono::steady_clock::now();
    ASSERT_EQ(aoquad_outputs_abort(outputs), 0) << lastError().text;
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 1s);
    EXPECT_EQ(held(), zeros);
    // Going to 0 V successfully does not hide how the playback ended.
    EXPECT_EQ(aoquad_outputs_wait(outputs, 0), AOQUAD_ERROR_ABORTED);
    // Closed while it loops: close returns with them at 0 V.
    ASSERT_EQ(loopUntilAborted(outputs, wave), 0) << lastError().text;
    std::this_thread::sleep_for(100ms);
    ASSERT_EQ(aoquad_outputs_close(outputs), 0) << lastError().text;
    // The handle is already closed, so it must leave the fixture's list of open ones.
    opened_.clear();
    EXPECT_EQ(held(), zeros);
    EXPECT_EQ(liveTasks(), 0);
}

TEST_F(Settings, ZeroAfterAFailedGenerationAndAFailureToSetItReplacingSuccess)
{
    const TestSignal wave(1000, 0.5);
    const std::vector<double> zeros(4, 0.0);
    aoquad_outputs *outputs = openOutputs(-1, 1);
    ASSERT_EQ(aoquad_outputs_configure(outputs, "after_playback", "zero"), 0);
    // The generation fails half way: its failure is the status, at 0 V.
    failWith("done@500=-200018");
    // The zero is written after the failure, and its success must not replace the generation's
    // status.
    EXPECT_EQ(play(outputs, wave, 10000.0, 0), -200018);
    EXPECT_EQ(held(), zeros);
    // The levels task's write fails: that replaces the playback's 0.
    TearDown();
    SetUp();
    outputs = openOutputs(-1, 1);
    ASSERT_EQ(aoquad_outputs_configure(outputs, "after_playback", "zero"), 0);
    failWith("DAQmxWriteAnalogF64#2=-201003");  // #1 fills the buffer
    EXPECT_EQ(play(outputs, wave, 10000.0, 0), -201003);
    // The status alone would not tell which write failed; the text names the step.
    EXPECT_NE(lastError().text.find("0 V after the playback"), std::string::npos)
        << lastError().text;
}

TEST_F(Settings, AnArmedPlaybackWaitsForItsEdgeAndEndsAtAnAbortOrAClose)
{
    // Needs a chassis with PFI terminals, which the default layout lacks, and must be set before
    // any outputs are opened.
    ASSERT_EQ(daqmxsim_set_devices("cDAQ1=cDAQ-9178;cDAQ1Mod1=NI 9263"), 0);
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    const TestSignal wave(1000);
    for (const char *ending : {"fired", "aborted", "closed"}) {
        SCOPED_TRACE(ending);
        aoquad_outputs *outputs = openOutputs(-1, 1);
        ASSERT_EQ(aoquad_outputs_configure(outputs, "start_trigger", "/cDAQ1/PFI0"), 0);
        ASSERT_EQ(start(outputs, wave, 10000.0, 0), 0) << lastError().text;
        // Unarmed, 1000 scans at 10,000 scans/s would be over in 0.1 s, so a timeout after 0.2 s
        // shows that the playback is waiting for its edge.
        EXPECT_EQ(aoquad_outputs_wait(outputs, 0.2), AOQUAD_ERROR_TIMED_OUT) << "armed";
        EXPECT_EQ(progress(outputs), 0);
        const auto begun = std::chrono::steady_clock::now();
        if (std::string(ending) == "fired") {
            ASSERT_EQ(daqmxsim_fire_trigger("/cDAQ1/PFI0"), 0);
            EXPECT_EQ(aoquad_outputs_wait(outputs, -1), 0) << lastError().text;
            EXPECT_EQ(progress(outputs), wave.nObs);
        } else if (std::string(ending) == "aborted") {
            EXPECT_EQ(aoquad_outputs_abort(outputs), 0) << lastError().text;
            // No edge ever comes in this round, so the abort has to end the wait itself.
            EXPECT_LT(std::chrono::steady_clock::now() - begun, 100ms);
            EXPECT_EQ(aoquad_outputs_wait(outputs, 0), AOQUAD_ERROR_ABORTED);
        } else {
            EXPECT_EQ(aoquad_outputs_close(outputs), 0) << lastError().text;
            EXPECT_LT(std::chrono::steady_clock::now() - begun, 100ms);
            opened_.clear();
        }
        // The fired and aborted rounds still have their outputs open, while the closed round
        // emptied the list. Closing without this check would use a closed handle.
        if (!opened_.empty()) {
            aoquad_outputs_close(outputs);
            opened_.clear();
        }
        EXPECT_EQ(liveTasks(), 0);
    }
    // A loop and a stream return once armed too; a falling edge fires them.
    aoquad_outputs *outputs = openOutputs(-1, 1);
    ASSERT_EQ(aoquad_outputs_configure(outputs, "start_trigger", "/cDAQ1/PFI1"), 0);
    ASSERT_EQ(aoquad_outputs_configure(outputs, "start_trigger_edge", "falling"), 0);
    ASSERT_EQ(loopUntilAborted(outputs, wave), 0) << lastError().text;
    EXPECT_EQ(aoquad_outputs_wait(outputs, 0.1), AOQUAD_ERROR_TIMED_OUT);
    // Running freely, the loop would have generated about 100 scans in that 0.1 s.
    EXPECT_EQ(progress(outputs), 0);
    ASSERT_EQ(daqmxsim_fire_trigger("/cDAQ1/PFI1"), 0);
    // Roughly 200 scans at 1000 scans/s; the check asks only for more than none, since the exact
    // count depends on timing.
    std::this_thread::sleep_for(200ms);
    EXPECT_GT(progress(outputs), 0) << "fired";
    ASSERT_EQ(aoquad_outputs_abort(outputs), 0);
    // The trigger settings still hold, so the stream is armed as well. Its buffer is 100 scans,
    // exactly what the write below brings, so that write can return although nothing is being
    // generated.
    ASSERT_EQ(aoquad_outputs_stream_begin(outputs, 10000.0, 100), 0);
    int32 written = 0;
    ASSERT_EQ(aoquad_outputs_stream_write(outputs, wave.channel(0), wave.channel(1),
                                          wave.channel(2), wave.channel(3), 100, -1, &written),
              0)
        << "its first full buffer arms it";
    EXPECT_EQ(progress(outputs), 0);
    ASSERT_EQ(aoquad_outputs_abort(outputs), 0);
    EXPECT_EQ(liveTasks(), 0);
}

TEST_F(Settings, ATerminalTheChassisHasNotGotFailsTheStartWithTheDriversStatus)
{
    // The one-slot cDAQ-9181 of the default layout has no PFI terminal.
    const TestSignal wave(1000);
    aoquad_outputs *outputs = openOutputs(-1, 1);
    // Configure accepts the terminal's name; only the start finds that it does not exist.
    ASSERT_EQ(aoquad_outputs_configure(outputs, "start_trigger", "/cDAQ1/PFI0"), 0);
    EXPECT_EQ(start(outputs, wave, 10000.0, 0), -89120);
    EXPECT_NE(lastError().text.find("/cDAQ1/PFI0"), std::string::npos) << lastError().text;
    // The failed start leaves no task behind, which lets the same outputs play again below.
    EXPECT_EQ(liveTasks(), 0);
    // Without the setting it plays as ever.
    ASSERT_EQ(aoquad_outputs_configure(outputs, "start_trigger", ""), 0);
    EXPECT_EQ(play(outputs, wave, 10000.0, 0), 0) << lastError().text;
}

TEST_F(Settings, TheActualRateIsTheOneTheClockRunsAt)
{
    const TestSignal wave(1000);
    aoquad_outputs *outputs = openOutputs(-1, 1);
    // Starts at -1 so that the 0 checked below must have come from the call.
    float64 rate = -1;
    ASSERT_EQ(aoquad_outputs_actual_rate(outputs, &rate), 0);
    EXPECT_EQ(rate, 0) << "before any playback";
    ASSERT_EQ(play(outputs, wave, 44100.0, 0), 0) << lastError().text;
    ASSERT_EQ(aoquad_outputs_actual_rate(outputs, &rate), 0);
    // 80 MHz over a whole divisor: 1814 gives 44101.43... scans/s.
    EXPECT_EQ(rate, 80e6 / 1814);
    ASSERT_EQ(play(outputs, wave, 100000.0, 0), 0) << lastError().text;
    ASSERT_EQ(aoquad_outputs_actual_rate(outputs, &rate), 0);
    // 80 MHz divides by 800 exactly, so this rate comes back unchanged, and it replaces that of
    // the earlier playback.
    EXPECT_EQ(rate, 100000.0);
}

}  // namespace
