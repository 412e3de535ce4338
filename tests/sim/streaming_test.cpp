// Streaming: a generation that does not regenerate, fed by the host while
// it runs. Writes before and during the run, waits for space, timeouts,
// underflows by the clock and by rule, and writes that a stop, an abort, a
// clear or a reset from another thread interrupts.
#include "sim_fixture.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Scans first..first+count-1 of `values`.
std::vector<double> scans(const std::vector<double> &values, std::size_t first, std::size_t count)
{
    return {values.begin() + 4 * first, values.begin() + 4 * (first + count)};
}

bool isDone(TaskHandle task)
{
    bool32 done = 0;
    EXPECT_EQ(DAQmxIsTaskDone(task, &done), 0);
    return done != 0;
}

uInt32 space(TaskHandle task)
{
    uInt32 n = 0;
    EXPECT_EQ(DAQmxGetWriteSpaceAvail(task, &n), 0);
    return n;
}

const std::string kUnderflowText =
    "The generation has stopped to prevent the regeneration of old samples. Your application was unable to write "
    "samples to the background buffer fast enough to prevent old samples from being regenerated.";

using StreamingTest = SimTest;

TEST_F(StreamingTest, WritesBeforeAndWhileRunningMakeOneGeneration)
{
    const std::vector<double> signal = ramp(1000);
    TaskHandle task = makeStreamTask(1000, 300, 1000);
    int32 written = -1;
    // Before the start at most one buffer, and never past the total.
    EXPECT_EQ(write(task, scans(signal, 0, 301), &written), -200293);
    EXPECT_EQ(written, 0);
    ASSERT_EQ(write(task, scans(signal, 0, 300), &written), 0);
    EXPECT_EQ(written, 300);
    EXPECT_EQ(space(task), 0u);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    // At time scale 0 the clock keeps pace with the writes.
    EXPECT_EQ(generatedScans(task), 300u);
    EXPECT_EQ(space(task), 300u);
    EXPECT_FALSE(isDone(task));
    // Blocks, one of them larger than the whole buffer.
    for (const auto &[first, count] : {std::pair{300, 100}, std::pair{400, 450}, std::pair{850, 50}}) {
        ASSERT_EQ(write(task, scans(signal, first, count), &written), 0);
        EXPECT_EQ(written, count);
        EXPECT_EQ(generatedScans(task), static_cast<uInt64>(first + count));
    }
    EXPECT_EQ(write(task, scans(signal, 0, 101), &written), -200289);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(errorText(), taskError("Attempted to write samples beyond the last sample of the finite generation. They "
                                     "would never be generated.\nSamples Requested: 101\nSamples Left to Write: 100",
                                     "task1", -200289));
    EXPECT_FALSE(isDone(task));
    ASSERT_EQ(write(task, scans(signal, 900, 100)), 0);
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    EXPECT_TRUE(isDone(task));
    EXPECT_EQ(generatedScans(task), 1000u);
    EXPECT_EQ(outputs(), scans(signal, 999, 1));
    EXPECT_EQ(write(task, scans(signal, 0, 1)), -200289);
    // A stop empties the buffer for the next generation.
    ASSERT_EQ(DAQmxStopTask(task), 0);
    EXPECT_EQ(space(task), 300u);
    EXPECT_EQ(generatedScans(task), 1000u);
}

TEST_F(StreamingTest, AtTimeScaleZeroTheClockWaitsForTheWriter)
{
    TaskHandle task = makeStreamTask(100, 50, 10);
    ASSERT_EQ(write(task, ramp(20)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, 0.02), -200560);
    EXPECT_FALSE(isDone(task));
    EXPECT_EQ(generatedScans(task), 20u);
    ASSERT_EQ(write(task, ramp(80)), 0);
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
}

TEST_F(StreamingTest, WithoutAConfiguredBufferTheTotalSizesIt)
{
    TaskHandle task = makeTask();
    ASSERT_EQ(DAQmxCfgSampClkTiming(task, "", 1000, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 2000), 0);
    ASSERT_EQ(DAQmxSetWriteRegenMode(task, DAQmx_Val_DoNotAllowRegen), 0);
    EXPECT_EQ(space(task), 2000u);
    const std::vector<double> signal = ramp(2000);
    ASSERT_EQ(write(task, signal), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    EXPECT_EQ(outputs(), scans(signal, 1999, 1));
}

TEST_F(StreamingTest, AWriteLargerThanTheBufferWaitsForSpaceAtTheScaledRate)
{
    // 600 scans at 1 kHz in real time: 0.6 s; a buffer of 200 scans.
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    DoneSeen seen;
    const std::vector<double> signal = ramp(600);
    TaskHandle task = makeStreamTask(600, 200, 1000);
    ASSERT_EQ(DAQmxRegisterDoneEvent(task, 0, recordDone, &seen), 0);
    ASSERT_EQ(write(task, scans(signal, 0, 200)), 0);
    const auto start = Clock::now();
    ASSERT_EQ(DAQmxStartTask(task), 0);
    int32 written = 0;
    ASSERT_EQ(write(task, scans(signal, 200, 400), &written, 10.0), 0);
    EXPECT_EQ(written, 400);
    // Its last part fitted once 400 scans were out: after 0.4 s.
    EXPECT_GE(secondsSince(start), 0.4);
    const uInt64 out = generatedScans(task);
    EXPECT_GE(out, 400u);
    EXPECT_LT(out, 600u);
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    EXPECT_GE(secondsSince(start), 0.6);
    EXPECT_EQ(generatedScans(task), 600u);
    EXPECT_EQ(outputs(), scans(signal, 599, 1));
    EXPECT_EQ(seen.get(), std::vector<int32>{0});
}

// The free rows of the ring include the one of the last scan generated; a
// stop right after a write that reused it leaves the outputs at that scan.
TEST_F(StreamingTest, AStopLeavesTheOutputsAtTheLastScanEvenWhenItsRowWasReused)
{
    // 100 scans/s in real time: 10 ms a scan.
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    const std::vector<double> first = ramp(100);
    const std::vector<double> newer(4 * 50, -0.5);
    TaskHandle task = makeStreamTask(1000, 100, 100);
    ASSERT_EQ(write(task, first), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    std::this_thread::sleep_for(milliseconds(155));
    int32 written = 0;
    EXPECT_EQ(write(task, newer, &written, 0.0), -200292);
    EXPECT_GE(written, 10);
    ASSERT_EQ(DAQmxStopTask(task), 0);
    const uInt64 out = generatedScans(task);
    ASSERT_GE(out, 1u);
    ASSERT_LE(out, 100u);
    EXPECT_EQ(outputs(), scans(first, out - 1, 1));
}

TEST_F(StreamingTest, ATimeoutWritesWhatFitsAndCountsIt)
{
    // 100 scans/s at time scale 1: a scan frees every 10 ms.
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    TaskHandle task = makeStreamTask(1000, 100, 100);
    ASSERT_EQ(write(task, ramp(100)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    int32 written = -1;
    EXPECT_EQ(write(task, ramp(100), &written, 0.0), -200292);
    EXPECT_LT(written, 10);
    const int32 first = written;
    const auto start = Clock::now();
    EXPECT_EQ(write(task, ramp(100), &written, 0.15), -200292);
    EXPECT_GE(secondsSince(start), 0.15);
    EXPECT_GE(written, 5);
    EXPECT_LE(written, 40);
    EXPECT_EQ(errorText(), taskError("Some or all of the samples to write could not be written to the buffer yet. "
                                     "More space will free up as samples currently in the buffer are generated."
                                     "\nSamples Requested: 100\nSamples Written: " + std::to_string(written),
                                     "task1", -200292));
    // What was written counts: the buffer is full again.
    EXPECT_LE(space(task), 2u);
    EXPECT_GE(generatedScans(task), static_cast<uInt64>(first + written));
    ASSERT_EQ(DAQmxStopTask(task), 0);
}

TEST_F(StreamingTest, ABufferThatRunsDryStopsTheGeneration)
{
    // 50 of 100 scans written at 1 kHz and time scale 1: dry after 50 ms.
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    DoneSeen seen;
    const std::vector<double> signal = ramp(50);
    TaskHandle task = makeStreamTask(100, 50, 1000);
    ASSERT_EQ(DAQmxRegisterDoneEvent(task, 0, recordDone, &seen), 0);
    ASSERT_EQ(write(task, signal), 0);
    const auto start = Clock::now();
    ASSERT_EQ(DAQmxStartTask(task), 0);
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, -1), -200290);
    EXPECT_GE(secondsSince(start), 0.05);
    EXPECT_EQ(errorText(), taskError(kUnderflowText, "task1", -200290));
    EXPECT_EQ(seen.get(), std::vector<int32>{-200290});
    EXPECT_TRUE(isDone(task));
    EXPECT_EQ(generatedScans(task), 50u);
    EXPECT_EQ(outputs(), scans(signal, 49, 1));
    // A write now learns why it is too late.
    EXPECT_EQ(write(task, signal), -200290);
    EXPECT_EQ(errorText(), taskError(kUnderflowText, "task1", -200290));
}

// Below time scale 1 a buffer's worth of scans drains in no less than half
// a second of real time (never slower than real time on that account): at
// time scale 0.001 a host that keeps up in real time with half a second of
// buffer, the library's default, does not run dry after half a millisecond.
TEST_F(StreamingTest, BelowTimeScaleOneABufferLastsAtLeastHalfASecondOfRealTime)
{
    ASSERT_EQ(daqmxsim_set_time_scale(0.001), 0);
    std::vector<double> signal(4 * 10000);
    for (std::size_t i = 0; i < signal.size(); ++i)
        signal[i] = std::sin(0.001 * static_cast<double>(i));
    TaskHandle task = makeStreamTask(10000, 5000, 10000);
    ASSERT_EQ(write(task, scans(signal, 0, 5000)), 0);
    const auto start = Clock::now();
    ASSERT_EQ(DAQmxStartTask(task), 0);
    for (std::size_t at = 5000; at < 10000; at += 500) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // 25,000 scans/s: ahead of real time
        ASSERT_EQ(write(task, scans(signal, at, 500)), 0) << errorText();
    }
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0) << errorText();
    EXPECT_EQ(generatedScans(task), 10000u);
    EXPECT_GE(secondsSince(start), 0.9);  // a second of signal, in real time
}

TEST_F(StreamingTest, ARuleInjectsAnUnderflowAfterSoManyScans)
{
    ASSERT_EQ(daqmxsim_set_fail("done#2@30=-200290"), 0);
    const std::vector<double> signal = ramp(100);
    TaskHandle task = makeStreamTask(100, 100, 1000);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(write(task, scans(signal, 0, 20)), 0);
        ASSERT_EQ(DAQmxStartTask(task), 0);
        ASSERT_EQ(write(task, scans(signal, 20, 20)), 0);
        if (run == 2) {
            EXPECT_EQ(DAQmxWaitUntilTaskDone(task, -1), -200290);
            EXPECT_EQ(errorText(), taskError(kUnderflowText, "task1", -200290));
            EXPECT_EQ(generatedScans(task), 30u);
            EXPECT_EQ(outputs(), scans(signal, 29, 1));
            EXPECT_EQ(write(task, scans(signal, 40, 10)), -200290);
        } else {
            ASSERT_EQ(write(task, scans(signal, 40, 60)), 0);
            EXPECT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
        }
        ASSERT_EQ(DAQmxStopTask(task), 0);
    }
}

TEST_F(StreamingTest, ContinuousStreamingRunsUntilStopped)
{
    TaskHandle task = makeTask();
    ASSERT_EQ(DAQmxCfgSampClkTiming(task, "", 1000, DAQmx_Val_Rising, DAQmx_Val_ContSamps, 50), 0);
    ASSERT_EQ(DAQmxSetWriteRegenMode(task, DAQmx_Val_DoNotAllowRegen), 0);
    const std::vector<double> signal = ramp(200);
    ASSERT_EQ(write(task, scans(signal, 0, 50)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    ASSERT_EQ(write(task, scans(signal, 50, 150)), 0);
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, 0.02), -200560);
    EXPECT_EQ(generatedScans(task), 200u);
    ASSERT_EQ(DAQmxStopTask(task), 0);
    EXPECT_EQ(outputs(), scans(signal, 199, 1));
}

struct Interruption {
    const char *what;
    std::function<int32(TaskHandle)> act;
    int32 write_status;
    const char *text;  // of the write's error, "" for the invalid task's
};

// A write waits for space that will not free for a long time (100 s per
// scan); another thread ends the task under it.
TEST_F(StreamingTest, StopAbortClearAndResetWakeAWaitingWrite)
{
    const Interruption cases[] = {
        {"stop", [](TaskHandle t) { return DAQmxStopTask(t); }, -88710,
         "The write was interrupted because the task was stopped or aborted while the write waited for space in the "
         "buffer."},
        {"abort", [](TaskHandle t) { return DAQmxTaskControl(t, DAQmx_Val_Task_Abort); }, -88710,
         "The write was interrupted because the task was stopped or aborted while the write waited for space in the "
         "buffer."},
        {"reset", [](TaskHandle) { return DAQmxResetDevice(CHASSIS); }, -88709,
         "The task was aborted because its device was reset."},
        {"clear", [](TaskHandle t) { return DAQmxClearTask(t); }, -200088, ""},
    };
    for (const Interruption &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(daqmxsim_reset(), 0);
        ASSERT_EQ(daqmxsim_set_time_scale(1000.0), 0);
        TaskHandle task = makeStreamTask(1000, 10, 10);
        ASSERT_EQ(write(task, ramp(10)), 0);
        ASSERT_EQ(DAQmxStartTask(task), 0);
        int32 status = 1, written = -1;
        std::string text;
        std::thread writer([&] {
            status = write(task, ramp(100), &written);
            text = errorText();
        });
        std::this_thread::sleep_for(milliseconds(50));
        ASSERT_EQ(c.act(task), 0);
        writer.join();
        EXPECT_EQ(status, c.write_status);
        EXPECT_EQ(written, 0);
        EXPECT_EQ(text, *c.text ? taskError(c.text, "task1", c.write_status)
                                : "Task specified is invalid or does not exist.\n\nStatus Code: -200088");
    }
}

// A writer streams while another thread aborts and restarts the task at
// random moments, a bounded number of times: every call returns, with a
// status that says what happened.
TEST_F(StreamingTest, AWriterAndAnAbortingThreadNeverDeadlock)
{
    // 2000 scans at 100 kHz: 20 ms per generation.
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    TaskHandle task = makeStreamTask(2000, 200, 100000);
    const std::vector<double> block = ramp(50);
    std::mt19937 random(12345);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(write(task, ramp(200)), 0);
        ASSERT_EQ(DAQmxStartTask(task), 0);
        std::vector<int32> statuses;
        std::thread writer([&] {
            for (int i = 0; i < 36; ++i) {
                const int32 status = write(task, block, nullptr, 1.0);
                statuses.push_back(status);
                if (status != 0)
                    break;
            }
        });
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        EXPECT_EQ(DAQmxTaskControl(task, DAQmx_Val_Task_Abort), 0);
        writer.join();
        for (int32 status : statuses) {
            // Written; interrupted; too slow; or, once the task is idle, a
            // write that fills the buffer for the next start.
            const bool known = status == 0 || status == -88710 || status == -200290 || status == -200293;
            EXPECT_TRUE(known) << status;
        }
        EXPECT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
        ASSERT_EQ(DAQmxTaskControl(task, DAQmx_Val_Task_Abort), 0);
    }
}

}  // namespace
