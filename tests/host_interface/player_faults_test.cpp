// Faults of the player that must not come back: a write under way when a
// stream runs dry, an abort that waited for another thread's range check,
// and the stream's two-scan minimum.
#include "host_fixture.h"

#include "daqmxsim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// One array of `scans` zeros (calloc: the system's zero pages, so that a
// huge write costs little memory), played on every channel.
struct Zeros {
    explicit Zeros(std::size_t scans)
        : samples(static_cast<double *>(std::calloc(scans, sizeof(double))), &std::free), n(scans)
    {
    }
    std::unique_ptr<double, decltype(&std::free)> samples;
    std::size_t n;
};

class PlayerFaults : public RecordingHost {};

TEST_F(PlayerFaults, AWriteUnderWayWhenTheStreamRunsDryReportsTheUnderflow)
{
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    const TestSignal s(1000);
    const Zeros big(20000000);
    ASSERT_NE(big.samples, nullptr);
    aoquad_outputs *outputs = openOutputs(-1, 1);
    ASSERT_EQ(aoquad_outputs_stream_begin(outputs, 100000.0, 1000), 0) << lastError().text;
    int32 written = -1;
    ASSERT_EQ(aoquad_outputs_stream_write(outputs, s.channel(0), s.channel(1), s.channel(2),
                                          s.channel(3), 1000, -1, &written),
              0)
        << lastError().text;  // the buffer is full: the generation starts, 10 ms of scans
    // The range check of this write takes longer than the buffer lasts.
    const double *z = big.samples.get();
    const int32 late = aoquad_outputs_stream_write(outputs, z, z, z, z,
                                                   static_cast<int32>(big.n), -1, &written);
    EXPECT_EQ(late, -200290) << lastError().text;
    EXPECT_EQ(aoquad_outputs_wait(outputs, -1), -200290);
    EXPECT_NE(lastError().text.find("regeneration of old samples"), std::string::npos)
        << lastError().text;
    EXPECT_EQ(liveTasks(), 0);
}

// A stream's write checks its scans on the writing thread, a start its
// signal on several threads: an abort or a close meanwhile returns within
// 100 ms, and so does the call that checks.
TEST_F(PlayerFaults, AnAbortDoesNotWaitForAnotherThreadsRangeCheck)
{
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    // 2 x 10^8 scans; a 32-bit process has room for a fifth.
    const Zeros big(sizeof(void *) == 4 ? 40000000 : 200000000);
    ASSERT_NE(big.samples, nullptr);
    for (const bool start : {false, true}) {
        for (const bool close : {false, true}) {
            SCOPED_TRACE(std::string(start ? "start, " : "stream write, ") +
                         (close ? "close" : "abort"));
            aoquad_outputs *outputs = nullptr;
            ASSERT_EQ(aoquad_outputs_open(nullptr, -1, 1, &outputs), 0);
            if (!start) {
                ASSERT_EQ(aoquad_outputs_stream_begin(outputs, 100000.0, 0), 0)
                    << lastError().text;
            }
            const double *z = big.samples.get();
            std::future<int32> checking = std::async(std::launch::async, [&] {
                int32 written = 0;
                return start ? aoquad_outputs_start(outputs, z, z, z, z,
                                                    static_cast<int64>(big.n), 100000.0, 0)
                             : aoquad_outputs_stream_write(outputs, z, z, z, z,
                                                           static_cast<int32>(big.n), -1, &written);
            });
            // Well into its check (on most machines, for the start's threads).
            std::this_thread::sleep_for(start ? 5ms : 50ms);
            const auto begun = std::chrono::steady_clock::now();
            EXPECT_EQ(close ? aoquad_outputs_close(outputs) : aoquad_outputs_abort(outputs), 0)
                << lastError().text;
            EXPECT_LT(std::chrono::steady_clock::now() - begun, 100ms);
            const int32 status = checking.get();
            // A start whose check was over by then started, and its playback was aborted.
            EXPECT_TRUE(status == AOQUAD_ERROR_ABORTED || (start && status == 0)) << status;
            EXPECT_LT(std::chrono::steady_clock::now() - begun, 150ms) << "the call heard it too";
            if (!close)
                aoquad_outputs_close(outputs);
            EXPECT_EQ(liveTasks(), 0);
        }
    }
}

TEST_F(PlayerFaults, AStreamNeedsTwoScansAndSaysSoAtOnce)
{
    const TestSignal s(2);
    aoquad_outputs *outputs = openOutputs(-1, 1);
    EXPECT_EQ(aoquad_outputs_stream_begin(outputs, 1000.0, 1), AOQUAD_ERROR_INVALID_ARGUMENT);
    EXPECT_NE(lastError().text.find("at least 2"), std::string::npos) << lastError().text;
    // A stream of exactly one scan: its end is refused and it goes on.
    ASSERT_EQ(aoquad_outputs_stream_begin(outputs, 1000.0, 0), 0);
    int32 written = 0;
    ASSERT_EQ(aoquad_outputs_stream_write(outputs, s.channel(0), s.channel(1), s.channel(2),
                                          s.channel(3), 1, -1, &written),
              0);
    EXPECT_EQ(aoquad_outputs_stream_end(outputs), AOQUAD_ERROR_INVALID_ARGUMENT);
    EXPECT_NE(lastError().text.find("at least 2 scans"), std::string::npos) << lastError().text;
    const double *next[4] = {s.channel(0) + 1, s.channel(1) + 1, s.channel(2) + 1,
                             s.channel(3) + 1};
    ASSERT_EQ(aoquad_outputs_stream_write(outputs, next[0], next[1], next[2], next[3], 1, -1,
                                          &written),
              0)
        << lastError().text;
    ASSERT_EQ(aoquad_outputs_stream_end(outputs), 0) << lastError().text;
    EXPECT_EQ(aoquad_outputs_wait(outputs, -1), 0) << lastError().text;
    EXPECT_EQ(s.interleaved(), captured());
}

}  // namespace
