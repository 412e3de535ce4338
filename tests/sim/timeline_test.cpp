// The timeline: one row per sample-clock generation when it ends, however
// it ends, written before its waiters return.
#include "sim_fixture.h"

#include "daqmx_timing_api.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#if defined(__linux__)
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

struct Row {
    unsigned long long task = 0;
    double start = 0, end = 0;
    unsigned long long scans = 0;
    long status = 0;
    unsigned long long channels = 0;
};

const char *const kHeader = "task,start,end,scans,status,channels";

std::vector<Row> rowsOf(const std::string &path)
{
    const std::vector<std::string> lines = splitLines(readFile(path));
    EXPECT_FALSE(lines.empty());
    if (lines.empty())
        return {};
    EXPECT_EQ(lines.front(), kHeader);
    std::vector<Row> rows;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        Row row;
        char tail = 0;
        const int n = std::sscanf(lines[i].c_str(), "%llu,%lf,%lf,%llu,%ld,%llu%c", &row.task, &row.start,
                                  &row.end, &row.scans, &row.status, &row.channels, &tail);
        EXPECT_EQ(n, 6) << lines[i];
        // Six decimals of seconds, as printed with %.6f.
        EXPECT_EQ(lines[i].find('.', lines[i].find(',') + 1) + 7, lines[i].find(',', lines[i].find(',') + 1))
            << lines[i];
        rows.push_back(row);
    }
    return rows;
}

class TimelineTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        path_ = tempPath("timeline.csv");
        ASSERT_EQ(daqmxsim_set_timeline(path_.c_str()), 0);
    }
    void TearDown() override
    {
        daqmxsim_set_timeline(nullptr);
        SimTest::TearDown();
    }
    std::vector<Row> rows() const { return rowsOf(path_); }

    std::string path_;
};

TEST_F(TimelineTest, EveryEndOfAGenerationGetsARowBeforeItsWaitersReturn)
{
    EXPECT_EQ(readFile(path_), std::string(kHeader) + "\n");
    // Completed: 10 scans at 100 Hz, time scale 0.2: 20 ms.
    ASSERT_EQ(daqmxsim_set_time_scale(0.2), 0);
    TaskHandle task = makeTimedTask(10, 100);
    ASSERT_EQ(write(task, ramp(10)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    std::vector<Row> seen = rows();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].task, 1u);
    EXPECT_EQ(seen[0].scans, 10u);
    EXPECT_EQ(seen[0].status, 0);
    EXPECT_EQ(seen[0].channels, 4u);
    EXPECT_GE(seen[0].start, 0.0);
    EXPECT_NEAR(seen[0].end - seen[0].start, 0.02, 2e-6);
    ASSERT_EQ(DAQmxStopTask(task), 0);
    EXPECT_EQ(rows().size(), 1u);  // a stop after the end adds nothing

    // Stopped early, failed by a rule, aborted by a reset, run dry.
    ASSERT_EQ(daqmxsim_set_time_scale(1000.0), 0);
    ASSERT_EQ(write(task, ramp(10)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    ASSERT_EQ(DAQmxStopTask(task), 0);
    ASSERT_EQ(daqmxsim_set_time_scale(0.0), 0);
    ASSERT_EQ(daqmxsim_set_fail("done#3=-200018"), 0);
    ASSERT_EQ(write(task, ramp(10)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), -200018);
    ASSERT_EQ(DAQmxStopTask(task), 0);
    ASSERT_EQ(daqmxsim_set_time_scale(1000.0), 0);
    ASSERT_EQ(write(task, ramp(10)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    ASSERT_EQ(DAQmxResetDevice(CHASSIS), 0);
    ASSERT_EQ(daqmxsim_set_time_scale(0.5), 0);
    TaskHandle stream = makeStreamTask(100, 20, 1000, "stream");
    ASSERT_EQ(write(stream, ramp(20)), 0);
    ASSERT_EQ(DAQmxStartTask(stream), 0);
    ASSERT_EQ(DAQmxWaitUntilTaskDone(stream, -1), -200290);
    seen = rows();
    ASSERT_EQ(seen.size(), 5u);
    const std::vector<std::pair<unsigned long long, long>> expected = {
        {1, 0}, {1, 0}, {1, -200018}, {1, -88709}, {2, -200290}};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].task, expected[i].first);
        EXPECT_EQ(seen[i].status, expected[i].second);
        EXPECT_LE(seen[i].start, seen[i].end);
        if (i > 0) {
            EXPECT_GE(seen[i].start, seen[i - 1].end);
        }
    }
    EXPECT_EQ(seen[1].scans, 0u);  // 1000 s per scan: none was out yet
    EXPECT_EQ(seen[2].scans, 5u);
    EXPECT_EQ(seen[4].scans, 20u);
    // 20 scans at 1 kHz: below time scale 1 a stream's buffer of 20 ms
    // drains in real time, for it lasts less than the floor of 0.5 s.
    EXPECT_NEAR(seen[4].end - seen[4].start, 0.02, 2e-6);
}

// A block playback leaves dead time between its generations; a streamed
// one is a single generation.
TEST_F(TimelineTest, BlocksShowTheirGapsAndAStreamIsOneRow)
{
    ASSERT_EQ(daqmxsim_set_time_scale(0.5), 0);
    TaskHandle blocks = makeTimedTask(100, 1000, "blocks");
    for (int block = 0; block < 3; ++block) {
        ASSERT_EQ(write(blocks, ramp(100)), 0);
        ASSERT_EQ(DAQmxStartTask(blocks), 0);
        ASSERT_EQ(DAQmxWaitUntilTaskDone(blocks, -1), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(DAQmxStopTask(blocks), 0);
    }
    ASSERT_EQ(DAQmxClearTask(blocks), 0);
    TaskHandle stream = makeStreamTask(300, 300, 1000, "stream");
    ASSERT_EQ(write(stream, ramp(100)), 0);
    ASSERT_EQ(DAQmxStartTask(stream), 0);
    ASSERT_EQ(write(stream, ramp(200)), 0);
    ASSERT_EQ(DAQmxWaitUntilTaskDone(stream, -1), 0);
    const std::vector<Row> seen = rows();
    ASSERT_EQ(seen.size(), 4u);
    for (int i = 1; i < 3; ++i) {
        EXPECT_GE(seen[i].start - seen[i - 1].end, 0.004);
    }
    EXPECT_EQ(seen[3].task, 2u);
    EXPECT_EQ(seen[3].scans, 300u);
    EXPECT_NEAR(seen[3].end - seen[3].start, 0.3, 2e-6);  // a stream's buffer of 0.3 s: in real time
}

// A host relates its own clock to the timeline through the simulator's.
TEST_F(TimelineTest, TheClockCountsTheTimelinesSeconds)
{
    ASSERT_EQ(daqmxsim_set_time_scale(0.2), 0);
    const double before = daqmxsim_clock();
    TaskHandle task = makeTimedTask(10, 100);
    ASSERT_EQ(write(task, ramp(10)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    const double after = daqmxsim_clock();
    const std::vector<Row> seen = rows();
    ASSERT_EQ(seen.size(), 1u);
    // Within the rounding of %.6f.
    EXPECT_GE(seen[0].start, before - 1e-6);
    EXPECT_LE(seen[0].end, after + 1e-6);
    EXPECT_GE(after - before, 0.02);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(daqmxsim_clock() - after, 0.01);
}

TEST_F(TimelineTest, ANewFileStartsOverAndAPathThatCannotBeOpenedIsRefused)
{
    TaskHandle task = makeTimedTask(10, 100);
    ASSERT_EQ(write(task, ramp(10)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(daqmxsim_set_timeline((tempPath("no-such-dir") + "/timeline.csv").c_str()), -1);
    // Setting the same path again empties the file: the row just read is gone and the header alone
    // is left.
    ASSERT_EQ(daqmxsim_set_timeline(path_.c_str()), 0);
    EXPECT_EQ(readFile(path_), std::string(kHeader) + "\n");
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), 0);
}

// The clock runs at 80 MHz over a whole divisor: 2,400 scans asked at 48,000
// scans/s last 2,400 / 47,990.4 s (N = 1,667), 50.010 ms, not 50.000.
TEST_F(TimelineTest, AGenerationLastsItsScansAtTheRateTheClockRuns)
{
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    TaskHandle task = makeTimedTask(2400, 48000);
    ASSERT_EQ(write(task, ramp(2400)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    const std::vector<Row> seen = rows();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NEAR(seen[0].end - seen[0].start, 2400 / (80e6 / 1667), 2e-6);
}

// A triggered generation starts at its edge, not at its arm: the moment of
// the control call's edge, or the schedule's, SECONDS after the arm scaled
// by the time scale (here 0.2 s at 0.5).
TEST_F(TimelineTest, ATriggeredGenerationStartsAtItsEdge)
{
    ASSERT_EQ(daqmxsim_set_devices(CHASSIS "=cDAQ-9185;" MODULE "=NI 9263"), 0);
    ASSERT_EQ(daqmxsim_set_time_scale(0.5), 0);
    TaskHandle task = makeTimedTask(10, 1000);
    ASSERT_EQ(DAQmxCfgDigEdgeStartTrig(task, "/" CHASSIS "/PFI0", DAQmx_Val_Falling), 0);
    ASSERT_EQ(write(task, ramp(10)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const double fired_from = daqmxsim_clock();
    ASSERT_EQ(daqmxsim_fire_trigger("/" CHASSIS "/PFI0"), 0);
    const double fired_to = daqmxsim_clock();
    ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    ASSERT_EQ(DAQmxStopTask(task), 0);
    ASSERT_EQ(daqmxsim_set_triggers("/" CHASSIS "/PFI0@0.2"), 0);
    const double armed_from = daqmxsim_clock();
    ASSERT_EQ(DAQmxStartTask(task), 0);
    const double armed_to = daqmxsim_clock();
    ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    const std::vector<Row> seen = rows();
    ASSERT_EQ(seen.size(), 2u);
    constexpr double kPrinted = 1e-6;  // the file's six decimals
    EXPECT_GE(seen[0].start, fired_from - kPrinted);
    EXPECT_LE(seen[0].start, fired_to + kPrinted);
    EXPECT_GE(seen[1].start, armed_from + 0.1 - kPrinted);
    EXPECT_LE(seen[1].start, armed_to + 0.1 + kPrinted);
    for (const Row &row : seen) {
        EXPECT_EQ(row.scans, 10u);
        EXPECT_NEAR(row.end - row.start, 0.005, 2e-6);  // 10 scans at 1 kHz, time scale 0.5
    }
}

// A generation whose capture failed ends with the failure's status, and
// its row says so: a numbered capture file that cannot be made (here: a
// folder of its name), or a capture at its limit.
TEST_F(TimelineTest, AGenerationWhoseCaptureFailedHasTheFailuresStatus)
{
    const std::string capture = tempPath("failing.wav");
    const std::string second = tempPath("failing-2.wav");
    ASSERT_TRUE(std::filesystem::create_directory(second));
    ASSERT_EQ(daqmxsim_set_capture(capture.c_str()), 0);
    TaskHandle task = makeTask();
    for (const double rate : {1000.0, 500.0}) {
        ASSERT_EQ(DAQmxCfgSampClkTiming(task, "", rate, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 4), 0);
        ASSERT_EQ(write(task, ramp(4)), 0);
        ASSERT_EQ(DAQmxStartTask(task), 0);
        EXPECT_EQ(DAQmxWaitUntilTaskDone(task, -1), rate == 1000.0 ? 0 : -209800);
        if (rate == 1000.0) {
            ASSERT_EQ(DAQmxStopTask(task), 0);
        }
    }
    std::filesystem::remove(second);
    ASSERT_EQ(daqmxsim_set_capture(capture.c_str()), 0);  // a setting that can be used again
    ASSERT_EQ(daqmxsim_set_capture_limit(5 * 32), 0);
    ASSERT_EQ(DAQmxStopTask(task), 0);
    ASSERT_EQ(DAQmxCfgSampClkTiming(task, "", 500, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 10), 0);
    ASSERT_EQ(write(task, ramp(4)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, -1), -209800);
    ASSERT_EQ(daqmxsim_set_capture_limit(0), 0);
    const std::vector<Row> seen = rows();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].status, 0);
    EXPECT_EQ(seen[1].status, -209800);
    EXPECT_EQ(seen[2].status, -209800);
    EXPECT_EQ(seen[2].scans, 5u);
}

// A row that the file cannot take (here: a file size limit) is a setting
// that cannot be used, as the trace's and the capture's.
TEST_F(TimelineTest, ARowThatCannotBeWrittenFailsEveryLaterCall)
{
#if defined(__linux__)
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // The header with its newline takes 28 bytes and is already in the file, so a row of some 25
    // bytes crosses the limit. The hard limit stays, since an unprivileged process could not raise
    // it again.
    small.rlim_cur = 40;  // the header, not a row
    // SIGXFSZ ends the process by default; when it is ignored, the write fails with EFBIG instead,
    // the "File too large" of the error text below.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    TaskHandle task = makeTimedTask(10, 1000);
    EXPECT_EQ(write(task, ramp(10)), 0);
    EXPECT_EQ(DAQmxStartTask(task), 0);
    const int32 waited = DAQmxWaitUntilTaskDone(task, -1);
    const int32 after = DAQmxSelfTestDevice(CHASSIS);
    const std::string text = errorText();
    // Restored before the results are checked, because the limit holds for every file the process
    // writes, a test report included.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    // The failed row may show in the wait itself or first in the call after it; both are accepted.
    EXPECT_TRUE(waited == 0 || waited == -209800) << waited;
    EXPECT_EQ(after, -209800);
    EXPECT_EQ(text, "Simulated driver: the timeline file \"" + path_ +
                        "\" cannot be written: File too large.\n\nStatus Code: -209800");
    ASSERT_EQ(daqmxsim_set_timeline(path_.c_str()), 0);
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), 0);
#else
    GTEST_SKIP() << "file size limits are POSIX";
#endif
}

}  // namespace
