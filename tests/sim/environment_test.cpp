// Settings from the environment, read once at the first call. Each test
// runs in a process of its own (see CMakeLists.txt): nothing may call the
// simulator before its variables are set.
#include "sim_fixture.h"

#include "daqmx_timing_api.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {

// `value` is UTF-8, set as such on Windows too.
void setVariable(const char *name, const std::string &value)
{
#ifdef _WIN32
    // The name and value pass through wide strings because the narrow call would read the bytes in
    // the process's ANSI code page and spoil UTF-8 paths.
    const std::wstring wide_name = std::filesystem::u8path(name).wstring();
    _wputenv_s(wide_name.c_str(), std::filesystem::u8path(value).wstring().c_str());
#else
    // The final 1 replaces a value that the process may have inherited.
    setenv(name, value.c_str(), 1);
#endif
}

// The end of a bad setting's error text. No "Task Name" line comes before the status, even when
// the failing call is DAQmxCreateTask.
const std::string kBadSetting = "\n\nStatus Code: -209800";

// Plays two scans of the four outputs, auto-started; returns the wait's status.
int32 playTwoScans()
{
    // The checks here are EXPECT_ and not ASSERT_, since ASSERT_ returns without a value and
    // cannot be used in a function that returns one.
    TaskHandle task = nullptr;
    // Grouped by scan: 0.1 to 0.4 are the first scan of the four outputs, 0.5 to 0.8 the second.
    const double block[8] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8};
    EXPECT_EQ(DAQmxCreateTask("task1", &task), 0);
    EXPECT_EQ(DAQmxCreateAOVoltageChan(task, ALL_OUTPUTS, "", -1, 1, DAQmx_Val_Volts, ""), 0);
    EXPECT_EQ(DAQmxCfgSampClkTiming(task, "", 100, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 2), 0);
    EXPECT_EQ(DAQmxWriteAnalogF64(task, 2, 1, -1, 1, block, nullptr, nullptr), 0);
    // The status is handed back unchecked because the capture limit test expects this wait to
    // fail.
    return DAQmxWaitUntilTaskDone(task, -1);
}

// Bad settings are reported one at a time: time scale, fault rule, timeline, then capture limit.
// Each control call clears only its own, so the next error shows which is still outstanding.
TEST(EnvironmentTest, SettingsThatCannotBeUsedFailEveryCallUntilOverridden)
{
    const std::string trace = tempFile("environment_trace.txt");
    const std::string capture = tempFile("environment_capture.wav");
    // Files left from an earlier run would upset the checks on the capture's size and the trace's
    // first line.
    std::remove(trace.c_str());
    std::remove(capture.c_str());
    setVariable("DAQMXSIM_TIME_SCALE", "fast");
    setVariable("DAQMXSIM_TRACE", trace);
    setVariable("DAQMXSIM_FAIL", "DAQmxSelfTestDevice#2");
    setVariable("DAQMXSIM_CAPTURE", capture);
    // The folder does not exist, so the file cannot be created in it.
    const std::string no_timeline = tempFile("no-such-dir") + "/timeline.csv";
    setVariable("DAQMXSIM_TIMELINE", no_timeline);
    setVariable("DAQMXSIM_CAPTURE_LIMIT", "-5");

    // The first simulator call, which reads the environment; every variable has to be set above
    // it.
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), -209800);
    EXPECT_EQ(errorText(), "Simulated driver: DAQMXSIM_TIME_SCALE=\"fast\" cannot be used: the time scale is a number "
                           "from 0 to 1000.\n\nStatus Code: -209800");
    // Read once: what the environment says now no longer counts.
    setVariable("DAQMXSIM_TIME_SCALE", "0");
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), -209800);
    ASSERT_EQ(daqmxsim_set_time_scale(0), 0);
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), -209800);
    EXPECT_EQ(errorText(), "Simulated driver: the fault rule \"DAQmxSelfTestDevice#2\" from DAQMXSIM_FAIL cannot be "
                           "parsed: no '=STATUS'.\n\nStatus Code: -209800");
    // Seven, because failed calls count and setting a rule does not restart the count. Three
    // self-tests came before this line; the next two still fail on other settings, the sixth
    // succeeds, and the seventh gets -200020.
    ASSERT_EQ(daqmxsim_set_fail("DAQmxSelfTestDevice#7=-200020"), 0);
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), -209800);
    // The system's reason follows.
    const std::string text = errorText();
    // The system words its reason differently on each platform, so only the text before it and the
    // ending after it are checked.
    EXPECT_EQ(text.rfind("Simulated driver: DAQMXSIM_TIMELINE=\"" + no_timeline +
                             "\" cannot be used: the file cannot be opened for writing: ",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find(".\n\nStatus Code: -209800"), std::string::npos) << text;
    const std::string timeline = tempFile("environment_timeline.csv");
    ASSERT_EQ(daqmxsim_set_timeline(timeline.c_str()), 0);
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), -209800);
    EXPECT_EQ(errorText(), "Simulated driver: DAQMXSIM_CAPTURE_LIMIT=\"-5\" cannot be used: the limit is a whole "
                           "number of bytes, 0 for none.\n\nStatus Code: -209800");
    ASSERT_EQ(daqmxsim_set_capture_limit(0), 0);
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), 0);
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), -200020);

    // The trace and the capture came from the environment too.
    EXPECT_EQ(playTwoScans(), 0);
    // 58 bytes come before the samples, and a scan takes 4 channels of 8 bytes, 32 in all. Two
    // scans make 58 + 64 = 122.
    EXPECT_EQ(readFile(capture).size(), 58u + 2 * 32u);
    const std::string lines = readFile(trace);
    // Calls that fail over a bad setting are traced too, so the very first one opens the file.
    EXPECT_EQ(lines.rfind("DAQmxSelfTestDevice(\"" CHASSIS "\") = -209800\n", 0), 0u) << lines;
    // The end of the generation is traced although no done event was registered. The newlines on
    // both sides make it match a whole line.
    EXPECT_NE(lines.find("\ndone(#1, 0)\n"), std::string::npos) << lines;

    // Null switches each output off, which must come before the removal: Windows does not delete a
    // file that is still open.
    daqmxsim_set_trace(nullptr);
    daqmxsim_set_capture(nullptr);
    daqmxsim_set_timeline(nullptr);
    std::remove(timeline.c_str());
    std::remove(trace.c_str());
    std::remove(capture.c_str());
}

// A capture limit from the environment: the generation that would pass it
// ends at the last scan that fits.
TEST(EnvironmentTest, ACaptureLimitFromTheEnvironmentEndsTheGenerationThatWouldPassIt)
{
    const std::string capture = tempFile("environment_limited.wav");
    setVariable("DAQMXSIM_TIME_SCALE", "0");
    setVariable("DAQMXSIM_CAPTURE", capture);
    setVariable("DAQMXSIM_CAPTURE_LIMIT", "32");  // one scan of four channels
    // The first scan brings the samples to 32 bytes, exactly the limit; the second would make 64.
    // The write still succeeds and the wait reports the error.
    EXPECT_EQ(playTwoScans(), -209800);
    EXPECT_NE(errorText().find("DAQMXSIM_CAPTURE_LIMIT=32 bytes"), std::string::npos) << errorText();
    // The limit counts sample bytes only: the file is 90 bytes long, with the 58 at its start not
    // counted.
    EXPECT_EQ(readFile(capture).size(), 58u + 32u);
    daqmxsim_set_capture(nullptr);
    std::remove(capture.c_str());
}

// Edges from the environment: every arm on the terminal gets one, here at
// once (time scale 0); an entry that cannot be parsed is a bad setting.
TEST(EnvironmentTest, TriggersFromTheEnvironmentGiveEveryArmItsEdge)
{
    setVariable("DAQMXSIM_TIME_SCALE", "0");
    setVariable("DAQMXSIM_DEVICES", CHASSIS "=cDAQ-9178;" MODULE "=NI 9263");
    // The task below arms on PFI0, so the second entry is the one that applies to it.
    setVariable("DAQMXSIM_TRIGGERS", "/" CHASSIS "/PFI1@3, /" CHASSIS "/PFI0@5");
    TaskHandle task = nullptr;
    const double block[8] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8};
    ASSERT_EQ(DAQmxCreateTask("task1", &task), 0);
    ASSERT_EQ(DAQmxCreateAOVoltageChan(task, ALL_OUTPUTS, "", -1, 1, DAQmx_Val_Volts, ""), 0);
    ASSERT_EQ(DAQmxCfgSampClkTiming(task, "", 100, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 2), 0);
    ASSERT_EQ(DAQmxCfgDigEdgeStartTrig(task, "/" CHASSIS "/PFI0", DAQmx_Val_Rising), 0);
    // Written without auto-start, so that the loop below does each start itself.
    ASSERT_EQ(DAQmxWriteAnalogF64(task, 2, 0, -1, 1, block, nullptr, nullptr), 0);
    // The second pass starts the same task without writing again: the data stays in the task, and
    // the one entry serves both arms.
    for (int arm = 0; arm < 2; ++arm) {
        ASSERT_EQ(DAQmxStartTask(task), 0);
        EXPECT_EQ(DAQmxWaitUntilTaskDone(task, 10.0), 0);
        EXPECT_EQ(DAQmxStopTask(task), 0);
    }
    // A control call that cannot parse its text returns -1, and the bad value is not just dropped:
    // driver calls fail from then on, as they do for a bad environment variable.
    ASSERT_EQ(daqmxsim_set_triggers("/" CHASSIS "/PFI0@later"), -1);
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), -209800);
}

// A misspelt setting is never ignored, and nothing but a correct
// environment puts it right.
TEST(EnvironmentTest, VariablesThatAreNoSettingFailEveryCall)
{
    setVariable("DAQMXSIM_TIME_SCALE", "0");
    setVariable("DAQMXSIM_TIMELINE", "");
    // Both values would be fine under the right names; only the names are wrong. One error lists
    // both variables, unlike unusable values, which are reported one by one.
    setVariable("DAQMXSIM_CAPTRUE", "capture.wav");
    setVariable("DAQMXSIM_TIMESCALE", "0");
    const std::string text = "Simulated driver: the environment variables DAQMXSIM_CAPTRUE and DAQMXSIM_TIMESCALE "
                             "are not settings of the simulated driver, whose settings are DAQMXSIM_TIME_SCALE, "
                             "DAQMXSIM_TRACE, DAQMXSIM_FAIL, DAQMXSIM_CAPTURE, DAQMXSIM_TIMELINE, DAQMXSIM_DEVICES, "
                             "DAQMXSIM_LATENCY, DAQMXSIM_WAIT_WAKES, DAQMXSIM_CAPTURE_LIMIT and DAQMXSIM_TRIGGERS." +
                             kBadSetting;
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), -209800);
    EXPECT_EQ(errorText(), text);
    // The control calls themselves succeed but do not clear the error, since no setting they could
    // replace is at fault.
    ASSERT_EQ(daqmxsim_reset(), 0);
    ASSERT_EQ(daqmxsim_set_time_scale(0), 0);
    TaskHandle task = nullptr;
    EXPECT_EQ(DAQmxCreateTask("task1", &task), -209800);
    EXPECT_EQ(errorText(), text);
}

TEST(EnvironmentTest, DevicesFromTheEnvironmentMakeTheLayout)
{
    // Blanks around entries are dropped and the order is kept, even with a module listed before
    // its chassis.
    setVariable("DAQMXSIM_DEVICES", " labMod2=NI 9264 ; lab=cDAQ-9185");
    EXPECT_EQ(deviceNames(), "labMod2, lab");
    EXPECT_EQ(DAQmxSelfTestDevice("labMod2"), 0);
    // The devices given replace the default layout and do not add to it, so the usual chassis is
    // unknown here.
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), -200220);
    // A reset keeps them; the control call replaces them.
    ASSERT_EQ(daqmxsim_reset(), 0);
    EXPECT_EQ(deviceNames(), "labMod2, lab");
    // Null brings back the default layout, not the one from the environment.
    ASSERT_EQ(daqmxsim_set_devices(nullptr), 0);
    EXPECT_EQ(deviceNames(), CHASSIS ", " MODULE);
}

// A devices setting that cannot be used is never ignored: every call fails, quoting
// it, until the control call sets devices that can be used.
TEST(EnvironmentTest, DevicesThatCannotBeUsedFailEveryCallUntilSetAgain)
{
    // The slot is taken from the name: "Mod9" means slot 9, one more than this chassis has. "Mod8"
    // further down is the highest slot that works.
    const std::string devices = CHASSIS "=cDAQ-9178;" CHASSIS "Mod9=NI 9263";
    setVariable("DAQMXSIM_DEVICES", devices);
    const std::string text = "Simulated driver: the devices \"" + devices +
                             "\" from DAQMXSIM_DEVICES cannot be used: the module " CHASSIS
                             "Mod9 is in slot 9, which the cDAQ-9178 " CHASSIS
                             " has not got (its slots are 1 to 8)." +
                             kBadSetting;
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), -209800);
    EXPECT_EQ(errorText(), text);
    // The reset succeeds, yet the unusable setting survives it, just as usable devices do.
    ASSERT_EQ(daqmxsim_reset(), 0);
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), -209800);
    EXPECT_EQ(errorText(), text);
    ASSERT_EQ(daqmxsim_set_devices(CHASSIS "=cDAQ-9178;" CHASSIS "Mod8=NI 9263"), 0);
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS "Mod8"), 0);
}

TEST(EnvironmentTest, ALatencyOrWaitWakesThatCannotBeUsedFailsEveryCall)
{
    // The number must be the whole text; a unit after it makes the value unusable, even though 250
    // is within the range.
    setVariable("DAQMXSIM_LATENCY", "250ms");
    setVariable("DAQMXSIM_WAIT_WAKES", "no");
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), -209800);
    EXPECT_EQ(errorText(), "Simulated driver: DAQMXSIM_LATENCY=\"250ms\" cannot be used: the latency is a number of "
                           "milliseconds from 0 to 1000." +
                               kBadSetting);
    // Only the latency is put right here, which brings up the error about the wait setting.
    ASSERT_EQ(daqmxsim_set_latency(0), 0);
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), -209800);
    EXPECT_EQ(errorText(), "Simulated driver: DAQMXSIM_WAIT_WAKES=\"no\" cannot be used: it is 1 (a stop, abort or "
                           "clear from another thread ends a wait at once; the default) or 0 (it does not)." +
                               kBadSetting);
    ASSERT_EQ(daqmxsim_set_wait_wakes(1), 0);
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), 0);
}

TEST(EnvironmentTest, ALatencyAndWaitWakesFromTheEnvironmentAreUsed)
{
    using Clock = std::chrono::steady_clock;
    // Seconds since `start`, on the steady clock so that a change of the system time cannot affect
    // the measurement.
    const auto since = [](Clock::time_point start) {
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    setVariable("DAQMXSIM_LATENCY", "120.5");
    setVariable("DAQMXSIM_WAIT_WAKES", "0");
    Clock::time_point start = Clock::now();
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), 0);
    // 120.5 milliseconds, so the fraction counts. There is no upper bound, because a busy machine
    // may take longer.
    EXPECT_GE(since(start), 0.1205);
    start = Clock::now();
    // The text itself does not matter here; the call is made to show that reading it is not
    // delayed by the latency.
    errorText();
    EXPECT_LT(since(start), 0.12);

    // A stop from another thread leaves the wait to its timeout.
    ASSERT_EQ(daqmxsim_set_latency(0), 0);
    // Real time gives three moments that must keep their order: the stop at 0.25 s, the wait's
    // timeout at 0.6 s and the natural end at 1 s (100 scans at 100 per second). A timeout status
    // then proves that the stop did not end the wait.
    ASSERT_EQ(daqmxsim_set_time_scale(1), 0);
    TaskHandle task = nullptr;
    std::vector<double> block(4 * 100, 0.1);
    ASSERT_EQ(DAQmxCreateTask("task1", &task), 0);
    ASSERT_EQ(DAQmxCreateAOVoltageChan(task, ALL_OUTPUTS, "", -1, 1, DAQmx_Val_Volts, ""), 0);
    ASSERT_EQ(DAQmxCfgSampClkTiming(task, "", 100, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 100), 0);
    ASSERT_EQ(DAQmxWriteAnalogF64(task, 100, 1, -1, 1, block.data(), nullptr, nullptr), 0);
    start = Clock::now();
    std::thread stopper([task] {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        EXPECT_EQ(DAQmxStopTask(task), 0);
    });
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, 0.6), -200560);
    EXPECT_GE(since(start), 0.6);
    // Joined before the task is cleared, so that the stop cannot meet a handle that is already
    // gone.
    stopper.join();
    EXPECT_EQ(DAQmxClearTask(task), 0);
}

// Paths outside the ANSI code page on Windows: read, opened and quoted in
// their own characters (UTF-8 in the error text).
TEST(EnvironmentTest, PathsInAnyScriptAreUsedAndQuotedAsTheyAre)
{
    // Written as escaped UTF-8 bytes, so the name does not depend on the encoding the compiler
    // assumes for the source.
    const std::string folder = tempFile("\xd0\x9b\xd0\xb0\xd0\xb1 \xe6\xb5\x8b\xe8\xaf\x95");
    // create_directory returns false for a folder that already exists, so one left by an earlier
    // run has to go first.
    std::filesystem::remove_all(std::filesystem::u8path(folder));
    ASSERT_TRUE(std::filesystem::create_directory(std::filesystem::u8path(folder)));
    const std::string trace = folder + "/trace.txt";
    // "missing" is never created, so the capture cannot be opened while the trace beside it can.
    // One test thus covers a path that is used and one that is only quoted.
    const std::string capture = folder + "/missing/capture.wav";
    setVariable("DAQMXSIM_TRACE", trace);
    setVariable("DAQMXSIM_CAPTURE", capture);

    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), -209800);
    const std::string text = errorText();
    const std::string quoted =
        "Simulated driver: DAQMXSIM_CAPTURE=\"" + capture + "\" cannot be used: the file cannot be opened for writing: ";
    EXPECT_EQ(text.rfind(quoted, 0), 0u) << text;
    // Tracing is switched off first, so that the file is complete when it is read back.
    ASSERT_EQ(daqmxsim_set_trace(nullptr), 0);
    std::ifstream in(std::filesystem::u8path(trace), std::ios::binary);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "DAQmxSelfTestDevice(\"" CHASSIS "\") = -209800");
    // Closed by hand because the stream would otherwise stay open until the end of the test, and
    // Windows would refuse to remove the folder.
    in.close();
    std::filesystem::remove_all(std::filesystem::u8path(folder));
}

}  // namespace
