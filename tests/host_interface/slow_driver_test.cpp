// The player on a slow driver: a driver call of another thread delayed by
// the simulated chassis's delay rule, every call made slower by its
// latency (DAQMXSIM_LATENCY, set for this program by the test), and a stop
// that does not wake a blocked wait (DAQMXSIM_WAIT_WAKES=0). Wait and
// progress answer at once, and abort returns within 100 ms plus its own
// driver calls. Each case is skipped where the simulated chassis has not
// got the feature.
#include "host_fixture.h"

#include "daqmxsim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

double latencySeconds()
{
    const char *ms = std::getenv("DAQMXSIM_LATENCY");
    return ms != nullptr ? std::atof(ms) / 1000.0 : 0.0;
}

class SlowDriver : public HostFixture {
protected:
    // Opens the outputs, or skips where the simulated chassis refuses this
    // program's settings (one without latency or wait wakes).
    aoquad_outputs *openOrSkip()
    {
        aoquad_outputs *outputs = nullptr;
        const int32 status = aoquad_outputs_open(nullptr, -1, 1, &outputs);
        if (status == -209800 && lastError().text.find("DAQMXSIM_") != std::string::npos)
            return nullptr;
        EXPECT_EQ(status, 0) << lastError().text;
        if (outputs != nullptr)
            opened_.push_back(outputs);
        return outputs;
    }
    int32 loop(aoquad_outputs *outputs, const TestSignal &wave)
    {
        return aoquad_outputs_loop(outputs, wave.channel(0), wave.channel(1), wave.channel(2),
                                   wave.channel(3), wave.nObs, 10000.0, 0);
    }
};

TEST_F(SlowDriver, WaitProgressAndAbortDoNotWaitForAnotherThreadsDelayedCall)
{
    if (std::getenv("DAQMXSIM_LATENCY") != nullptr || std::getenv("DAQMXSIM_WAIT_WAKES") != nullptr)
        GTEST_SKIP() << "the delay rule is timed without latency";
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    aoquad_outputs *outputs = openOrSkip();
    ASSERT_NE(outputs, nullptr);
    // Every count of the scans generated takes a second more.
    if (daqmxsim_set_fail("DAQmxGetWriteTotalSampPerChanGenerated=1000ms") != 0) {
        daqmxsim_set_fail(nullptr);
        GTEST_SKIP() << "the simulated chassis has no delay rules";
    }
    const TestSignal wave(1000);
    const auto started = Clock::now();
    ASSERT_EQ(loop(outputs, wave), 0) << lastError().text;
    // Another thread asks for the progress meanwhile.
    std::thread other([&] {
        int64 generated = -1;
        aoquad_outputs_progress(outputs, &generated);
    });
    std::this_thread::sleep_for(250ms);
    auto t = Clock::now();
    EXPECT_EQ(aoquad_outputs_wait(outputs, 0.01), AOQUAD_ERROR_TIMED_OUT);
    int64 generated = -1;
    EXPECT_EQ(aoquad_outputs_progress(outputs, &generated), 0);
    EXPECT_LT(since(t), 0.1) << "wait and progress answer at once";
    EXPECT_LT(since(started), 0.5) << "at least 500 ms before the delayed call returns";
    t = Clock::now();
    EXPECT_EQ(aoquad_outputs_abort(outputs), 0) << lastError().text;
    EXPECT_LT(since(t), 0.1 + 0.05) << "abort: 100 ms and its own call";
    other.join();
    EXPECT_EQ(aoquad_outputs_wait(outputs, -1), AOQUAD_ERROR_ABORTED) << "once the calls returned";
    EXPECT_EQ(liveTasks(), 0);
}

TEST_F(SlowDriver, OnALatentOrSleepyDriverAbortEndsPlayLoopStreamAndScheduleWithin100ms)
{
    if (std::getenv("DAQMXSIM_LATENCY") == nullptr && std::getenv("DAQMXSIM_WAIT_WAKES") == nullptr)
        GTEST_SKIP() << "run with DAQMXSIM_LATENCY or DAQMXSIM_WAIT_WAKES=0";
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    aoquad_outputs *outputs = openOrSkip();
    if (outputs == nullptr)
        GTEST_SKIP() << "the simulated chassis has not got this program's settings";
    // The abort's own driver calls: its halt, each made slower by the latency.
    const double ownCalls = 2 * latencySeconds();
    const TestSignal wave(20000);
    for (const char *mode : {"play", "loop", "stream", "schedule"}) {
        SCOPED_TRACE(mode);
        const std::string m = mode;
        int32 status = 0;
        std::thread player;
        if (m == "play") {
            player = std::thread([&] { status = play(outputs, wave, 10000.0, 0); });
        } else if (m == "loop") {
            ASSERT_EQ(loop(outputs, wave), 0) << lastError().text;
        } else if (m == "schedule") {
            const double *const ch[4] = {wave.channel(0), wave.channel(1), wave.channel(2),
                                         wave.channel(3)};
            ASSERT_EQ(aoquad_outputs_schedule_begin(outputs, 10000.0, 0), 0);
            ASSERT_EQ(aoquad_outputs_schedule_add(outputs, ch, 4, wave.nObs, 0, nullptr), 0);
            ASSERT_EQ(aoquad_outputs_schedule_start(outputs), 0) << lastError().text;
        } else {
            ASSERT_EQ(aoquad_outputs_stream_begin(outputs, 10000.0, 10000), 0);
            int32 written = 0;
            ASSERT_EQ(aoquad_outputs_stream_write(outputs, wave.channel(0), wave.channel(1),
                                                  wave.channel(2), wave.channel(3), 20000, 0,
                                                  &written),
                      AOQUAD_ERROR_TIMED_OUT)
                << "its buffer holds 1 s: the first half starts it, the rest waits";
        }
        std::this_thread::sleep_for(500ms);
        auto t = Clock::now();
        EXPECT_EQ(aoquad_outputs_wait(outputs, 0.01), AOQUAD_ERROR_TIMED_OUT);
        int64 generated = -1;
        EXPECT_EQ(aoquad_outputs_progress(outputs, &generated), 0);
        EXPECT_GT(generated, 0);
        EXPECT_LT(since(t), 0.1) << "wait and progress answer at once";
        t = Clock::now();
        EXPECT_EQ(aoquad_outputs_abort(outputs), 0) << lastError().text;
        EXPECT_LT(since(t), 0.1 + ownCalls);
        if (player.joinable()) {
            player.join();
            EXPECT_EQ(status, AOQUAD_ERROR_ABORTED);
        }
        EXPECT_EQ(aoquad_outputs_wait(outputs, -1), AOQUAD_ERROR_ABORTED);
        EXPECT_EQ(liveTasks(), 0);
    }
}

TEST_F(SlowDriver, OnALatentOrSleepyDriverAbortAndCloseWithZeroAfterReturnWithin100msAndTheirCalls)
{
    if (std::getenv("DAQMXSIM_LATENCY") == nullptr && std::getenv("DAQMXSIM_WAIT_WAKES") == nullptr)
        GTEST_SKIP() << "run with DAQMXSIM_LATENCY or DAQMXSIM_WAIT_WAKES=0";
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    // The calls an end makes: the halt, the stop, the count and the clear,
    // then the levels task's creation, channels, start and write of 0 V.
    const double ownCalls = 8 * latencySeconds();
    const TestSignal wave(20000);
    const std::vector<double> zeros(4, 0.0);
    for (const char *mode : {"play", "loop", "stream"}) {
        for (const bool close : {false, true}) {
            SCOPED_TRACE(std::string(mode) + (close ? ", closed" : ", aborted"));
            aoquad_outputs *outputs = openOrSkip();
            if (outputs == nullptr)
                GTEST_SKIP() << "the simulated chassis has not got this program's settings";
            ASSERT_EQ(aoquad_outputs_configure(outputs, "after_playback", "zero"), 0);
            const std::string m = mode;
            int32 status = 0;
            std::thread player;
            if (m == "play") {
                player = std::thread([&] { status = play(outputs, wave, 10000.0, 0); });
            } else if (m == "loop") {
                ASSERT_EQ(loop(outputs, wave), 0) << lastError().text;
            } else {
                ASSERT_EQ(aoquad_outputs_stream_begin(outputs, 10000.0, 10000), 0);
                int32 written = 0;
                ASSERT_EQ(aoquad_outputs_stream_write(outputs, wave.channel(0), wave.channel(1),
                                                      wave.channel(2), wave.channel(3), 20000, 0,
                                                      &written),
                          AOQUAD_ERROR_TIMED_OUT);
            }
            std::this_thread::sleep_for(300ms);
            const auto t = Clock::now();
            EXPECT_EQ(close ? aoquad_outputs_close(outputs) : aoquad_outputs_abort(outputs), 0)
                << lastError().text;
            EXPECT_LT(since(t), 0.1 + ownCalls);
            EXPECT_EQ(held(), zeros) << "at 0 V when it returns";
            if (player.joinable()) {
                player.join();
                EXPECT_EQ(status, AOQUAD_ERROR_ABORTED);
            }
            if (!close) {
                EXPECT_EQ(aoquad_outputs_wait(outputs, 0), AOQUAD_ERROR_ABORTED);
                aoquad_outputs_close(outputs);  // its levels task holds the module
            }
            opened_.pop_back();
            EXPECT_EQ(liveTasks(), 0);
        }
    }
}

TEST_F(SlowDriver, OnADriverWhoseCallsTake40msAScheduleStillKeepsUp)
{
    if (std::getenv("DAQMXSIM_LATENCY") != nullptr || std::getenv("DAQMXSIM_WAIT_WAKES") != nullptr)
        GTEST_SKIP() << "the test sets a latency of its own";
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    aoquad_outputs *outputs = openOrSkip();
    ASSERT_NE(outputs, nullptr);
    if (daqmxsim_set_latency(40) != 0)
        GTEST_SKIP() << "the simulated chassis has no latency";
    // 160 segments of 25 ms at 100,000 scans/s in the default buffer of
    // 0.5 s, for 4 s: a block of 0.1 s to write every 0.1 s, in two calls
    // of 40 ms (a count and the write); a third call a block would fall
    // 20 ms behind at each, and run dry.
    const TestSignal wave(2500);
    const double *const ch[4] = {wave.channel(0), wave.channel(1), wave.channel(2), wave.channel(3)};
    ASSERT_EQ(aoquad_outputs_schedule_begin(outputs, 100000.0, 0), 0);
    for (int i = 0; i < 160; ++i)
        ASSERT_EQ(aoquad_outputs_schedule_add(outputs, ch, 4, wave.nObs, 1, nullptr), 0);
    ASSERT_EQ(aoquad_outputs_schedule_start(outputs), 0) << lastError().text;
    ASSERT_EQ(aoquad_outputs_schedule_end(outputs), 0);
    EXPECT_EQ(aoquad_outputs_wait(outputs, -1), 0) << lastError().text;
    int64 generated = -1;
    EXPECT_EQ(aoquad_outputs_progress(outputs, &generated), 0);
    EXPECT_EQ(generated, 160 * wave.nObs);
    aoquad_outputs_close(outputs);
    opened_.clear();
    daqmxsim_set_latency(0);
}

}  // namespace
