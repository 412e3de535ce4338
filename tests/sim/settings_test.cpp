// The settings of the control API, and how a setting that cannot be used
// fails every driver call until it is replaced.
#include "sim_fixture.h"

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

using SettingsTest = SimTest;

const std::string kBadSetting = "\n\nStatus Code: -209800";

// Waits for a generation whose capture fails as it ends: the wait returns
// its status, or the bad setting if the generation ended before the wait
// began. Either way the bad setting stands afterwards.
void expectWaitEnds(TaskHandle task)
{
    const int32 waited = DAQmxWaitUntilTaskDone(task, -1);
    EXPECT_TRUE(waited == 0 || waited == -209800) << waited;
}

// The status of a harmless call, and the text it leaves.
int32 selfTest(std::string &text)
{
    const int32 status = DAQmxSelfTestDevice(CHASSIS);
    text = errorText();
    return status;
}

TEST_F(SettingsTest, TimeScalesFromZeroToTheMaximumAreTaken)
{
    struct Case {
        double scale;
        int result;
    };
    const Case cases[] = {
        {0.0, 0},
        {1.0, 0},
        {1000.0, 0},
        {1000.5, -1},
        {1e308, -1},
        {std::numeric_limits<double>::infinity(), -1},
        {-0.5, -1},
        {std::nan(""), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(daqmxsim_set_time_scale(c.scale), c.result);
    }
    // A refused scale keeps the old one (1000): the generation still runs.
    TaskHandle task = makeTimedTask(10, 1000);
    ASSERT_EQ(write(task, ramp(10)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, 0.05), -200560);
}

// A file that opens but cannot be written: the call whose line fails still
// returns its own status, every later one the bad setting, until the trace
// is set again.
TEST_F(SettingsTest, ATraceThatCannotBeWrittenFailsEveryLaterCall)
{
#if defined(__linux__)
    ASSERT_EQ(daqmxsim_set_trace("/dev/full"), 0);
    std::string text;
    EXPECT_EQ(selfTest(text), 0);
    EXPECT_EQ(selfTest(text), -209800);
    EXPECT_EQ(text, "Simulated driver: the trace file \"/dev/full\" cannot be written: No space left on device." +
                        kBadSetting);
    TaskHandle task = nullptr;
    EXPECT_EQ(DAQmxCreateTask("task1", &task), -209800);
    ASSERT_EQ(daqmxsim_set_trace(nullptr), 0);
    EXPECT_EQ(selfTest(text), 0);
    // A capture writes its header at once, so this one is refused at once.
    EXPECT_EQ(daqmxsim_set_capture("/dev/full"), -1);
    EXPECT_EQ(selfTest(text), 0);
    // So is a timeline, whose header line is written at once too.
    EXPECT_EQ(daqmxsim_set_timeline("/dev/full"), -1);
    EXPECT_EQ(selfTest(text), 0);
#else
    GTEST_SKIP() << "no file here refuses writes after it opens";
#endif
}

// The capture's file stops taking samples part way (here: a file size
// limit) in a generation's end.
TEST_F(SettingsTest, ACaptureThatCannotBeWrittenFailsEveryLaterCall)
{
#if defined(__linux__)
    const std::string path = tempPath("limited.wav");
    ASSERT_EQ(daqmxsim_set_capture(path.c_str()), 0);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 100;
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    TaskHandle task = makeTimedTask(10, 1000);
    EXPECT_EQ(write(task, ramp(10)), 0);
    EXPECT_EQ(DAQmxStartTask(task), 0);
    expectWaitEnds(task);
    std::string text;
    const int32 after = selfTest(text);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(after, -209800);
    EXPECT_EQ(text, "Simulated driver: the capture file \"" + path + "\" cannot be written: File too large." +
                        kBadSetting);
    ASSERT_EQ(daqmxsim_set_capture(nullptr), 0);
    EXPECT_EQ(selfTest(text), 0);
#else
    GTEST_SKIP() << "file size limits are POSIX";
#endif
}

TEST_F(SettingsTest, ANumberedCaptureFileThatCannotBeOpenedFailsEveryLaterCall)
{
    const std::string path = tempPath("blocked.wav");
    const std::string second = tempPath("blocked-2.wav");
    // A folder where the second file would go.
    ASSERT_TRUE(std::filesystem::create_directory(second));
    ASSERT_EQ(daqmxsim_set_capture(path.c_str()), 0);
    TaskHandle task = makeTask();
    std::string text;
    for (double rate : {1000.0, 500.0}) {
        ASSERT_EQ(DAQmxCfgSampClkTiming(task, "", rate, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 4), 0) << errorText();
        ASSERT_EQ(write(task, ramp(4)), 0);
        ASSERT_EQ(DAQmxStartTask(task), 0);
        if (rate == 1000.0) {
            ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
            ASSERT_EQ(DAQmxStopTask(task), 0);
        } else {
            expectWaitEnds(task);
        }
    }
    // The second generation needed the second file.
    EXPECT_EQ(selfTest(text), -209800);
    const std::string quoted = "Simulated driver: the capture file \"" + second + "\" cannot be opened for writing: ";
    EXPECT_EQ(text.rfind(quoted, 0), 0u) << text;
    EXPECT_GT(text.size(), quoted.size() + kBadSetting.size() + 1) << "no reason given: " << text;
    ASSERT_EQ(daqmxsim_set_capture(nullptr), 0);
    EXPECT_EQ(selfTest(text), 0);
    std::filesystem::remove(second);
}

#if !defined(_WIN32)
// With its standard streams closed, a host's next console line must not
// land in the simulator's files; nor may a child process inherit them.
TEST_F(SettingsTest, TheSimulatorsFilesKeepClearOfTheStandardStreams)
{
    const std::string trace = tempPath("streams.txt");
    const std::string capture = tempPath("streams.wav");
    const std::string timeline = tempPath("streams.csv");
    int saved[3];
    for (int fd = 0; fd < 3; ++fd)
        saved[fd] = dup(fd);
    for (int fd = 0; fd < 3; ++fd)
        close(fd);
    const int traced = daqmxsim_set_trace(trace.c_str());
    const int captured = daqmxsim_set_capture(capture.c_str());
    const int timelined = daqmxsim_set_timeline(timeline.c_str());
    DAQmxSelfTestDevice(CHASSIS);
    bool taken[3];
    for (int fd = 0; fd < 3; ++fd)
        taken[fd] = fcntl(fd, F_GETFD) != -1;
    const bool console_written = ::write(1, "console\n", 8) > 0;
    for (int fd = 0; fd < 3; ++fd) {
        dup2(saved[fd], fd);
        close(saved[fd]);
    }
    ASSERT_EQ(traced, 0);
    ASSERT_EQ(captured, 0);
    ASSERT_EQ(timelined, 0);
    EXPECT_FALSE(taken[0] || taken[1] || taken[2]);
    EXPECT_FALSE(console_written);
    EXPECT_EQ(readFile(trace), "DAQmxSelfTestDevice(\"" CHASSIS "\") = 0\n");

    // Each of the three, found by the file it names, closes on exec.
    int closing_on_exec = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (error || (target != trace && target != capture && target != timeline))
            continue;
        const int fd = std::stoi(entry.path().filename().string());
        EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << target;
        ++closing_on_exec;
    }
    EXPECT_EQ(closing_on_exec, 3);
}
#endif

// Paths are UTF-8, and work as such on Windows too, whatever its code page.
TEST_F(SettingsTest, PathsOutsideAsciiAreUsedAsTheyAre)
{
    const std::string folder = tempPath("\xd0\x9b\xd0\xb0\xd0\xb1 \xe6\xb5\x8b\xe8\xaf\x95");
    const auto native = std::filesystem::u8path(folder);
    ASSERT_TRUE(std::filesystem::create_directory(native));
    const std::string trace = folder + "/trace.txt";
    const std::string timeline = folder + "/timeline.csv";
    ASSERT_EQ(daqmxsim_set_trace(trace.c_str()), 0);
    ASSERT_EQ(daqmxsim_set_timeline(timeline.c_str()), 0);
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), 0);
    ASSERT_EQ(daqmxsim_set_trace(nullptr), 0);
    ASSERT_EQ(daqmxsim_set_timeline(nullptr), 0);
    const auto contents = [](const std::string &path) {
        std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    EXPECT_EQ(contents(trace), "DAQmxSelfTestDevice(\"" CHASSIS "\") = 0\n");
    EXPECT_EQ(contents(timeline), "task,start,end,scans,status,channels\n");
    std::filesystem::remove_all(native);
}

}  // namespace
