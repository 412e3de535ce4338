// Sample-clock generations: their duration, the done event's thread and
// order, clear and stop during a generation, the buffer's rules and the
// module that only one running task may hold.
#include "sim_fixture.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// What a done callback saw, filled on the simulator's thread.
struct DoneLog {
    std::mutex mutex;
    int calls = 0;
    std::thread::id thread;
    TaskHandle task = nullptr;
    int32 status = 0;
    void *data = nullptr;
    std::string text;
    std::vector<double> outputs;
    int32 clear_status = 1;
    bool clear = false;          // clear the task from inside the callback
    int32 wait_status = 1;
    bool wait = false;           // wait on the task from inside the callback
    int sleep_ms = 0;            // then take this long before returning
    std::atomic<bool> returned{false};
};

int32 DAQMX_CALLBACK recordDone(TaskHandle task, int32 status, void *data)
{
    auto *log = static_cast<DoneLog *>(data);
    std::lock_guard<std::mutex> hold(log->mutex);
    ++log->calls;
    log->thread = std::this_thread::get_id();
    log->task = task;
    log->status = status;
    log->data = data;
    if (status != 0)
        log->text = errorText();
    double levels[4] = {};
    daqmxsim_get_outputs(levels);
    log->outputs.assign(levels, levels + 4);
    if (log->wait)
        log->wait_status = DAQmxWaitUntilTaskDone(task, -1);
    if (log->clear)
        log->clear_status = DAQmxClearTask(task);
    std::this_thread::sleep_for(milliseconds(log->sleep_ms));
    log->returned = true;
    return 0;
}

std::vector<double> scan(const std::vector<double> &values, std::size_t i)
{
    return {values.begin() + 4 * i, values.begin() + 4 * i + 4};
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

using GenerationTest = SimTest;

TEST_F(GenerationTest, LastsScansOverRateTimesTheTimeScale)
{
    // 500 scans at 1 kHz is 0.5 s, scaled by 0.4 to 0.2 s.
    ASSERT_EQ(daqmxsim_set_time_scale(0.4), 0);
    TaskHandle task = makeTimedTask(500, 1000);
    ASSERT_EQ(write(task, ramp(500)), 0);
    const auto start = Clock::now();
    ASSERT_EQ(DAQmxStartTask(task), 0);
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, 0.0), -200560);
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, 0.05), -200560);
    EXPECT_EQ(errorText(), taskError("Wait Until Done did not indicate that the task was done within the specified "
                                     "timeout.",
                                     "task1", -200560));
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    const double took = secondsSince(start);
    EXPECT_GE(took, 0.2);
    EXPECT_LT(took, 0.2 + 0.25);
    EXPECT_EQ(outputs(), scan(ramp(500), 499));
}

TEST_F(GenerationTest, DoneCallbackRunsOnItsOwnThreadBeforeTheWaiterWakes)
{
    startTrace();
    DoneLog log;
    log.sleep_ms = 50;
    log.wait = true;
    TaskHandle task = makeTimedTask(10, 10);
    ASSERT_EQ(DAQmxRegisterDoneEvent(task, 0, recordDone, &log), 0);
    const std::vector<double> block = ramp(10);
    ASSERT_EQ(write(task, block), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    EXPECT_TRUE(log.returned);
    std::lock_guard<std::mutex> hold(log.mutex);
    EXPECT_EQ(log.calls, 1);
    EXPECT_NE(log.thread, std::this_thread::get_id());
    EXPECT_EQ(log.task, task);
    EXPECT_EQ(log.status, 0);
    EXPECT_EQ(log.data, &log);
    // Waiting on its own task from inside the callback does not hang.
    EXPECT_EQ(log.wait_status, 0);
    // The outputs already hold the last scan when the event fires.
    EXPECT_EQ(log.outputs, scan(block, 9));
    const std::vector<std::string> lines = traceLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
              (std::vector<std::string>{"DAQmxStartTask(#1) = 0", "done(#1, 0)", "DAQmxWaitUntilTaskDone(#1, -1) = 0",
                                        "DAQmxWaitUntilTaskDone(#1, -1) = 0"}));
}

TEST_F(GenerationTest, EachRunFiresTheEventOnceAndStopLetsTheNextBlockIn)
{
    DoneLog log;
    TaskHandle task = makeTimedTask(10, 10);
    ASSERT_EQ(DAQmxRegisterDoneEvent(task, 0, recordDone, &log), 0);
    for (int block = 0; block < 3; ++block) {
        int32 written = 0;
        ASSERT_EQ(write(task, ramp(10), &written), 0);
        EXPECT_EQ(written, 10);
        ASSERT_EQ(DAQmxStartTask(task), 0);
        ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
        // Done but not stopped: the buffer is full, the task still running.
        EXPECT_EQ(write(task, ramp(1)), -200479);
        EXPECT_EQ(DAQmxStartTask(task), -200479);
        ASSERT_EQ(DAQmxStopTask(task), 0);
    }
    std::lock_guard<std::mutex> hold(log.mutex);
    EXPECT_EQ(log.calls, 3);
}

// The library's done handler clears the task when the generation fails,
// while the playing thread waits on it.
TEST_F(GenerationTest, ClearInsideTheCallbackEndsTheOtherThreadsWait)
{
    startTrace();
    ASSERT_EQ(daqmxsim_set_fail("done#1=-200018"), 0);
    // Long enough (0.1 s) for this thread to be waiting when the callback
    // clears the task; later, the handle would simply be invalid already.
    ASSERT_EQ(daqmxsim_set_time_scale(0.2), 0);
    DoneLog log;
    log.clear = true;
    log.sleep_ms = 20;
    TaskHandle task = makeTimedTask(10, 10);
    ASSERT_EQ(DAQmxRegisterDoneEvent(task, 0, recordDone, &log), 0);
    ASSERT_EQ(write(task, ramp(10)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, -1), -200088);
    const std::vector<std::string> lines = traceLines();
    EXPECT_TRUE(log.returned);
    EXPECT_EQ(errorText(), "Task specified is invalid or does not exist.\n\nStatus Code: -200088");
    EXPECT_EQ(daqmxsim_live_tasks(), 0);
    {
        std::lock_guard<std::mutex> hold(log.mutex);
        EXPECT_EQ(log.status, -200018);
        EXPECT_EQ(log.clear_status, 0);
        // On the simulator's thread the text is the generation's error.
        EXPECT_EQ(log.text,
                  taskError("DAC conversion attempted before data to be converted was available.", "task1", -200018));
    }
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[lines.size() - 5], "DAQmxStartTask(#1) = 0");
    EXPECT_EQ(lines[lines.size() - 4], "done(#1, -200018)");
    EXPECT_EQ(lines[lines.size() - 3].rfind("DAQmxGetExtendedErrorInfo(\"DAC conversion", 0), 0u);
    EXPECT_EQ(lines[lines.size() - 2], "DAQmxClearTask(#1) = 0");
    EXPECT_EQ(lines[lines.size() - 1], "DAQmxWaitUntilTaskDone(#1, -1) = -200088");
    // The epilogue's stop and clear of the gone task fail cleanly.
    EXPECT_EQ(DAQmxStopTask(task), -200088);
    EXPECT_EQ(DAQmxClearTask(task), -200088);
}

TEST_F(GenerationTest, ClearFromAnotherThreadEndsAWaitWithoutDoneEvent)
{
    ASSERT_EQ(daqmxsim_set_time_scale(1000.0), 0);
    DoneLog log;
    TaskHandle task = makeTimedTask(10, 10);
    ASSERT_EQ(DAQmxRegisterDoneEvent(task, 0, recordDone, &log), 0);
    ASSERT_EQ(write(task, ramp(10)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    std::thread clearer([task] {
        std::this_thread::sleep_for(milliseconds(30));
        EXPECT_EQ(DAQmxClearTask(task), 0);
    });
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, -1), -200088);
    clearer.join();
    std::lock_guard<std::mutex> hold(log.mutex);
    EXPECT_EQ(log.calls, 0);
}

#if defined(__linux__)
std::size_t threadsOfTheProcess()
{
    std::size_t n = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++n;
    }
    return n;
}

// The count once it is `expected`, or after a few seconds: a joined thread
// has finished, but the system may list it for a moment longer while it
// takes it down.
std::size_t threadsSettledAt(std::size_t expected)
{
    std::size_t n = threadsOfTheProcess();
    for (int i = 0; i < 300 && n != expected; ++i) {
        std::this_thread::sleep_for(milliseconds(10));
        n = threadsOfTheProcess();
    }
    return n;
}
#endif

// A program may exit right after a clear or a reset: by then the thread of
// each generation they ended has finished (wine's process exit does not
// always survive one that still runs).
TEST_F(GenerationTest, ClearAndResetReturnOnceTheGenerationsThreadHasFinished)
{
#if defined(__linux__)
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    for (const bool byReset : {false, true}) {
        SCOPED_TRACE(byReset ? "reset" : "clear");
        const std::size_t before = threadsOfTheProcess();
        TaskHandle task = makeTimedTask(10, 10);  // 1 s
        ASSERT_EQ(write(task, ramp(10)), 0);
        ASSERT_EQ(DAQmxStartTask(task), 0);
        EXPECT_EQ(threadsOfTheProcess(), before + 1);
        ASSERT_EQ(byReset ? daqmxsim_reset() : DAQmxClearTask(task), 0);
        EXPECT_EQ(threadsSettledAt(before), before);
        ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    }
#else
    GTEST_SKIP() << "counts the process's threads in /proc";
#endif
}

TEST_F(GenerationTest, StopCancelsWithoutDoneEventAndOutputsHoldWhatWasGenerated)
{
    // 100 scans at 100 Hz at time scale 2: two seconds, of which the stop
    // after about 0.5 s lets some 25 scans out.
    ASSERT_EQ(daqmxsim_set_time_scale(2.0), 0);
    DoneLog log;
    TaskHandle task = makeTimedTask(100, 100);
    ASSERT_EQ(DAQmxRegisterDoneEvent(task, 0, recordDone, &log), 0);
    const std::vector<double> block = ramp(100);
    ASSERT_EQ(write(task, block), 0);
    const auto start = Clock::now();
    ASSERT_EQ(DAQmxStartTask(task), 0);
    std::this_thread::sleep_for(milliseconds(500));
    ASSERT_EQ(DAQmxStopTask(task), 0);
    const double stopped = secondsSince(start);
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, 0), 0);
    const std::vector<double> held = outputs();
    const double made = std::round(held[0] / 4e-4) + 1;  // scans out, from the last one's value
    EXPECT_EQ(held, scan(block, static_cast<std::size_t>(made) - 1));
    EXPECT_GE(made, 24);
    EXPECT_LE(made, std::floor(stopped / 2.0 * 100) + 1);
    std::this_thread::sleep_for(milliseconds(20));
    {
        std::lock_guard<std::mutex> hold(log.mutex);
        EXPECT_EQ(log.calls, 0);
    }
    // The stop emptied the buffer: a whole block fits again, and plays.
    ASSERT_EQ(daqmxsim_set_time_scale(0.0), 0);
    ASSERT_EQ(write(task, block), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    std::lock_guard<std::mutex> hold(log.mutex);
    EXPECT_EQ(log.calls, 1);
}

TEST_F(GenerationTest, BufferRules)
{
    TaskHandle task = makeTimedTask(10, 10);
    int32 written = -1;
    EXPECT_EQ(DAQmxStartTask(task), -200462);
    EXPECT_EQ(write(task, ramp(11), &written), -200293);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(errorText(), taskError("The generation is not yet started, and not enough space is available in the "
                                     "buffer.\nSamples Requested: 11\nSpace Available in Buffer: 10",
                                     "task1", -200293));
    ASSERT_EQ(write(task, ramp(1)), 0);
    EXPECT_EQ(DAQmxStartTask(task), -200609);
    ASSERT_EQ(write(task, ramp(9), &written), 0);
    EXPECT_EQ(written, 9);
    EXPECT_EQ(write(task, ramp(1)), -200293);
    // A value outside a channel's range refuses the whole write.
    ASSERT_EQ(DAQmxStopTask(task), 0);
    std::vector<double> block = ramp(10);
    block[22] = 1.5;
    EXPECT_EQ(write(task, block, &written), -200561);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(errorText(), taskError("Attempted writing analog data that is too large or too small.\nChannel Name: " MODULE
                                     "/ao2\nRequested Value: 1.5\nMaximum Value: 1\nMinimum Value: -1",
                                     "task1", -200561));
    EXPECT_EQ(DAQmxStartTask(task), -200462);
    // Without a configured buffer it holds the generation's length.
    TaskHandle unbuffered = makeTask("unbuffered");
    ASSERT_EQ(DAQmxCfgSampClkTiming(unbuffered, "", 10, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 4), 0);
    EXPECT_EQ(write(unbuffered, ramp(5)), -200293);
    EXPECT_EQ(write(unbuffered, ramp(4)), 0);
    ASSERT_EQ(DAQmxCfgOutputBuffer(unbuffered, 0), 0);
    EXPECT_EQ(write(unbuffered, ramp(1)), -200802);
    // Bad arguments.
    const std::vector<double> one = ramp(1);
    EXPECT_EQ(DAQmxWriteAnalogF64(task, -1, 0, -1, 1, one.data(), nullptr, nullptr), -200077);
    EXPECT_EQ(DAQmxWriteAnalogF64(task, 1, 0, -1, 2, one.data(), nullptr, nullptr), -200077);
    EXPECT_EQ(DAQmxWriteAnalogF64(task, 1, 0, -2, 1, one.data(), nullptr, nullptr), -200453);
}

TEST_F(GenerationTest, FewerScansThanTheGenerationAreRegenerated)
{
    TaskHandle task = makeTimedTask(10, 10);
    // Three scans, written channel after channel, for a generation of ten:
    // the last scan out is scan 9 % 3 = 0.
    const double by_channel[12] = {0.1, 0.2, 0.3, -0.1, -0.2, -0.3, 0.5, 0.6, 0.7, -0.5, -0.6, -0.7};
    ASSERT_EQ(DAQmxWriteAnalogF64(task, 3, 0, -1, DAQmx_Val_GroupByChannel, by_channel, nullptr, nullptr), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    EXPECT_EQ(outputs(), (std::vector<double>{0.1, -0.1, 0.5, -0.5}));
}

TEST_F(GenerationTest, AutoStartOfABufferedWriteStartsTheGeneration)
{
    TaskHandle task = makeTimedTask(10, 10);
    const std::vector<double> block = ramp(10);
    ASSERT_EQ(DAQmxWriteAnalogF64(task, 10, 1, -1, 1, block.data(), nullptr, nullptr), 0);
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    EXPECT_EQ(outputs(), scan(block, 9));
}

TEST_F(GenerationTest, OnlyOneRunningTaskHoldsTheModule)
{
    const std::string reserved = "The specified resource is reserved. The operation could not be completed as specified.";
    const double levels[4] = {0.2, 0.2, 0.2, 0.2};
    ASSERT_EQ(daqmxsim_set_time_scale(1000.0), 0);
    TaskHandle a = makeTimedTask(10, 10, "a");
    TaskHandle b = makeTimedTask(10, 10, "b");
    TaskHandle c = makeTask("c");
    ASSERT_EQ(write(a, ramp(10)), 0);
    ASSERT_EQ(write(b, ramp(10)), 0);
    ASSERT_EQ(DAQmxStartTask(a), 0);
    EXPECT_EQ(DAQmxStartTask(b), -50103);
    EXPECT_EQ(errorText(), taskError(reserved, "b", -50103));
    EXPECT_EQ(DAQmxStartTask(c), -50103);
    EXPECT_EQ(DAQmxWriteAnalogF64(c, 1, 1, 10, 1, levels, nullptr, nullptr), -50103);
    ASSERT_EQ(DAQmxStopTask(a), 0);

    // A finished task holds the module until it is stopped.
    ASSERT_EQ(daqmxsim_set_time_scale(0.0), 0);
    ASSERT_EQ(DAQmxStartTask(b), 0);
    ASSERT_EQ(DAQmxWaitUntilTaskDone(b, -1), 0);
    EXPECT_EQ(DAQmxWriteAnalogF64(c, 1, 1, 10, 1, levels, nullptr, nullptr), -50103);
    ASSERT_EQ(DAQmxStopTask(b), 0);
    EXPECT_EQ(DAQmxWriteAnalogF64(c, 1, 1, 10, 1, levels, nullptr, nullptr), 0);
    // A write that started the software-timed task for itself gave the
    // module back; an explicit start keeps it.
    ASSERT_EQ(write(b, ramp(10)), 0);
    ASSERT_EQ(DAQmxStartTask(c), 0);
    EXPECT_EQ(DAQmxStartTask(b), -50103);
    ASSERT_EQ(DAQmxClearTask(c), 0);
    EXPECT_EQ(DAQmxStartTask(b), 0);
}

TEST_F(GenerationTest, WaitOnTasksThatAreNotGenerating)
{
    TaskHandle timed = makeTimedTask(10, 10, "timed");
    TaskHandle untimed = makeTask("untimed");
    // Never started: done at once, as the driver says of a task that is done.
    EXPECT_EQ(DAQmxWaitUntilTaskDone(timed, -1), 0);
    EXPECT_EQ(DAQmxWaitUntilTaskDone(timed, -2), -200453);
    EXPECT_EQ(DAQmxWaitUntilTaskDone(timed, std::nan("")), -200453);
    ASSERT_EQ(DAQmxStartTask(untimed), 0);
    EXPECT_EQ(DAQmxWaitUntilTaskDone(untimed, 10.0), 0);
}

TEST_F(GenerationTest, ContinuousGenerationRunsUntilStopped)
{
    TaskHandle task = makeTask();
    ASSERT_EQ(DAQmxCfgSampClkTiming(task, "", 10, DAQmx_Val_Rising, DAQmx_Val_ContSamps, 5), 0);
    const std::vector<double> block = ramp(5);
    ASSERT_EQ(write(task, block), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, 0.05), -200560);
    ASSERT_EQ(DAQmxStopTask(task), 0);
    // At time scale 0 a stop lets one pass through the buffer out.
    EXPECT_EQ(outputs(), scan(block, 4));
}

}  // namespace
