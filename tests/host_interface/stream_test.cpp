// A stream the host writes while it plays: what the chassis generated for
// writes of odd sizes, at time scale 0 and in real time; the end; an
// underflow; timeouts with the count of scans taken; the refusals; abort
// before and during the generation; and a blocked write holding up nothing.
#include "host_fixture.h"

#include "daqmxsim.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;

class Stream : public RecordingHost {
protected:
    // Writes scans [from, from + count) of `s`.
    int32 write(aoquad_outputs *outputs, const TestSignal &s, int64 from, int32 count,
                double timeout = -1, int32 *written = nullptr)
    {
        const std::size_t at = static_cast<std::size_t>(from);
        return aoquad_outputs_stream_write(outputs, s.channel(0) + at, s.channel(1) + at,
                                           s.channel(2) + at, s.channel(3) + at, count, timeout,
                                           written);
    }
    // The capture is the first `scans` scans of `s`, bit for bit, and the
    // outputs hold the last of them.
    void expectCaptured(const TestSignal &s, int64 scans)
    {
        const std::vector<double> whole = s.interleaved();
        const std::vector<double> expected(whole.begin(), whole.begin() + 4 * scans);
        const std::vector<double> got = captured();
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_EQ(std::memcmp(got.data(), expected.data(), got.size() * sizeof(double)), 0);
        const std::size_t last = static_cast<std::size_t>(scans - 1);
        EXPECT_EQ(held(), (std::vector<double>{s.samples[0][last], s.samples[1][last],
                                               s.samples[2][last], s.samples[3][last]}));
    }
};

struct Streamed {
    const char *what;
    double timeScale;
    int32 bufferScans;
    int rowStatus;  // what the timeline shows for a stream the host ended
};

TEST_F(Stream, WritesOfOddSizesAreGeneratedGaplessInOrderAsOneGeneration)
{
    const int32 sizes[] = {1, 7, 10000, 65537};
    const Streamed cases[] = {
        {"time scale 0, buffer sized at the first write", 0.0, 0, 0},
        {"time scale 0, a buffer of 20,000 scans", 0.0, 20000, 0},
        // The generation runs dry after the last scan: that is its end.
        {"real time", 1.0, 0, -200290},
    };
    const TestSignal s(2 * (1 + 7 + 10000 + 65537));
    int run = 0;
    for (const Streamed &c : cases) {
        SCOPED_TRACE(c.what);
        record(std::to_string(++run).c_str());
        ASSERT_EQ(daqmxsim_set_time_scale(c.timeScale), 0);
        aoquad_outputs *outputs = openOutputs(-1, 1);
        silently([&] {
            ASSERT_EQ(aoquad_outputs_stream_begin(outputs, 100000.0, c.bufferScans), 0)
                << lastError().text;
            int64 next = 0;
            for (int i = 0; next < s.nObs; ++i) {
                const int32 n = sizes[i % 4];
                int32 written = -1;
                ASSERT_EQ(write(outputs, s, next, n, -1, &written), 0) << lastError().text;
                EXPECT_EQ(written, n);
                next += n;
            }
            EXPECT_EQ(aoquad_outputs_stream_end(outputs), 0) << lastError().text;
            EXPECT_EQ(aoquad_outputs_wait(outputs, -1), 0) << lastError().text;
        });
        EXPECT_EQ(progress(outputs), s.nObs);
        expectCaptured(s, s.nObs);
        const std::vector<Generation> rows = timeline();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].scans, s.nObs);
        EXPECT_EQ(rows[0].status, c.rowStatus);
        EXPECT_EQ(liveTasks(), 0);
        EXPECT_EQ(write(outputs, s, 0, 1), AOQUAD_ERROR_NO_STREAM);
        EXPECT_EQ(aoquad_outputs_stream_end(outputs), AOQUAD_ERROR_NO_STREAM);
        aoquad_outputs_close(outputs);
        opened_.clear();
    }
}

TEST_F(Stream, TheEndStartsAStreamThatNeverFilledItsBufferAndASecondEndIsHarmless)
{
    const TestSignal s(3000);
    for (double scale : {0.0, 1.0}) {
        SCOPED_TRACE(scale);
        record(scale == 0 ? "0" : "1");
        ASSERT_EQ(daqmxsim_set_time_scale(scale), 0);
        aoquad_outputs *outputs = openOutputs(-1, 1);
        ASSERT_EQ(aoquad_outputs_stream_begin(outputs, 10000.0, 0), 0);
        ASSERT_EQ(write(outputs, s, 0, 3000), 0) << lastError().text;  // the buffer holds 6000
        EXPECT_EQ(aoquad_outputs_wait(outputs, 0.02), AOQUAD_ERROR_TIMED_OUT);
        EXPECT_EQ(progress(outputs), 0) << "not started";
        EXPECT_EQ(aoquad_outputs_stream_end(outputs), 0) << lastError().text;
        EXPECT_EQ(aoquad_outputs_stream_end(outputs), 0) << "while its last scans play";
        EXPECT_EQ(write(outputs, s, 0, 1), AOQUAD_ERROR_NO_STREAM) << "after the end";
        EXPECT_EQ(aoquad_outputs_wait(outputs, -1), 0) << lastError().text;
        expectCaptured(s, s.nObs);
        EXPECT_EQ(liveTasks(), 0);
        aoquad_outputs_close(outputs);
        opened_.clear();
    }
    // Ended with no scans: nothing played.
    record("empty");
    aoquad_outputs *outputs = openOutputs(-1, 1);
    ASSERT_EQ(aoquad_outputs_stream_begin(outputs, 10000.0, 0), 0);
    EXPECT_EQ(aoquad_outputs_stream_end(outputs), 0);
    EXPECT_EQ(aoquad_outputs_wait(outputs, 0), 0);
    EXPECT_TRUE(timeline().empty());
    EXPECT_EQ(liveTasks(), 0);
}

TEST_F(Stream, AWriterThatStopsUnderflowsAndLosesNothingWrittenBeforeIt)
{
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    const TestSignal s(60000);
    aoquad_outputs *outputs = openOutputs(-1, 1);
    silently([&] {
        ASSERT_EQ(aoquad_outputs_stream_begin(outputs, 100000.0, 0), 0);
        // The first write sizes the buffer to half a second, 50,000 scans:
        // the second fills it and starts the generation.
        ASSERT_EQ(write(outputs, s, 0, 20000), 0) << lastError().text;
        ASSERT_EQ(write(outputs, s, 20000, 40000), 0) << lastError().text;
        std::this_thread::sleep_for(1s);  // 0.6 s of scans: it runs dry
        int32 written = -1;
        EXPECT_EQ(write(outputs, s, 0, 100, -1, &written), -200290);
        EXPECT_EQ(written, 0);
    });
    const LastError last = lastError();
    EXPECT_EQ(last.status, -200290);
    EXPECT_NE(last.text.find("The generation has stopped to prevent the regeneration of old samples."),
              std::string::npos)
        << last.text;
    EXPECT_NE(last.text.find("after 60000 scans generated, of 60000 written"), std::string::npos)
        << last.text;
    EXPECT_EQ(write(outputs, s, 0, 100), -200290) << "every later write";
    EXPECT_EQ(aoquad_outputs_wait(outputs, -1), -200290);
    EXPECT_EQ(aoquad_outputs_stream_end(outputs), AOQUAD_ERROR_NO_STREAM);
    EXPECT_EQ(progress(outputs), 60000);
    expectCaptured(s, 60000);
    const std::vector<Generation> rows = timeline();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].scans, 60000);
    EXPECT_EQ(rows[0].status, -200290);
    EXPECT_EQ(liveTasks(), 0);
}

TEST_F(Stream, AWriteThatTimesOutSaysHowManyScansItTookAndTheStreamGoesOn)
{
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    const TestSignal s(40000);
    aoquad_outputs *outputs = openOutputs(-1, 1);
    ASSERT_EQ(aoquad_outputs_stream_begin(outputs, 100000.0, 10000), 0);
    ASSERT_EQ(write(outputs, s, 0, 10000), 0) << lastError().text;  // fills it: started
    int32 written = -1;
    EXPECT_EQ(write(outputs, s, 10000, 30000, 0.02, &written), AOQUAD_ERROR_TIMED_OUT);
    EXPECT_NE(lastError().text.find("the stream goes on"), std::string::npos) << lastError().text;
    EXPECT_GE(written, 0);
    EXPECT_LT(written, 30000);
    ASSERT_EQ(write(outputs, s, 10000 + written, 30000 - written), 0) << lastError().text;
    EXPECT_EQ(aoquad_outputs_stream_end(outputs), 0);
    EXPECT_EQ(aoquad_outputs_wait(outputs, -1), 0) << lastError().text;
    expectCaptured(s, s.nObs);
}

TEST_F(Stream, WithoutAStreamWritesAndEndsHaveNoneAndARunningStreamRefusesTheRest)
{
    const TestSignal s(100);
    aoquad_outputs *outputs = openOutputs(-1, 1);
    silently([&] {
        EXPECT_EQ(write(outputs, s, 0, 10), AOQUAD_ERROR_NO_STREAM);
        EXPECT_EQ(aoquad_outputs_stream_end(outputs), AOQUAD_ERROR_NO_STREAM);
        ASSERT_EQ(aoquad_outputs_stream_begin(outputs, 1000.0, 0), 0);
        const double levels[4] = {0, 0, 0, 0};
        EXPECT_EQ(aoquad_outputs_set(outputs, levels), AOQUAD_ERROR_BUSY);
        EXPECT_EQ(play(outputs, s, 1000.0, 0), AOQUAD_ERROR_BUSY);
        EXPECT_EQ(start(outputs, s, 1000.0, 0), AOQUAD_ERROR_BUSY);
        EXPECT_EQ(aoquad_outputs_loop(outputs, s.channel(0), s.channel(1), s.channel(2),
                                      s.channel(3), s.nObs, 1000.0, 1),
                  AOQUAD_ERROR_BUSY);
        EXPECT_EQ(aoquad_outputs_stream_begin(outputs, 1000.0, 0), AOQUAD_ERROR_BUSY);
        // A value out of range refuses the whole write; the stream goes on.
        TestSignal loud(10, 1.0);
        loud.samples[2][7] = 1.5;
        int32 written = -1;
        EXPECT_EQ(write(outputs, loud, 0, 10, -1, &written), AOQUAD_ERROR_INVALID_ARGUMENT);
        EXPECT_EQ(written, 0);
        EXPECT_NE(lastError().text.find("scan 7 of the write"), std::string::npos)
            << lastError().text;
        EXPECT_EQ(write(outputs, s, 0, 10), 0) << lastError().text;
        EXPECT_EQ(aoquad_outputs_abort(outputs), 0);
        EXPECT_EQ(write(outputs, s, 0, 10), AOQUAD_ERROR_NO_STREAM) << "after an abort";
        EXPECT_EQ(aoquad_outputs_stream_end(outputs), AOQUAD_ERROR_NO_STREAM);
    });
}

TEST_F(Stream, AnAbortBeforeTheGenerationStartedClearsTheTaskItself)
{
    const TestSignal s(100);
    aoquad_outputs *outputs = openOutputs(-1, 1);
    ASSERT_EQ(aoquad_outputs_stream_begin(outputs, 1000.0, 0), 0);
    ASSERT_EQ(write(outputs, s, 0, 100), 0);  // the buffer holds 500
    EXPECT_EQ(liveTasks(), 1);
    EXPECT_EQ(aoquad_outputs_abort(outputs), 0) << lastError().text;
    EXPECT_EQ(liveTasks(), 0);
    EXPECT_EQ(aoquad_outputs_wait(outputs, 0), AOQUAD_ERROR_ABORTED);
    EXPECT_NE(lastError().text.find("before its generation started"), std::string::npos)
        << lastError().text;
    EXPECT_TRUE(timeline().empty());
    // And a close, the same.
    ASSERT_EQ(aoquad_outputs_stream_begin(outputs, 1000.0, 0), 0);
    EXPECT_EQ(aoquad_outputs_close(outputs), 0) << lastError().text;
    opened_.clear();
    EXPECT_EQ(liveTasks(), 0);
}

TEST_F(Stream, ABlockedWriteHoldsUpNothingAndAnAbortEndsIt)
{
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    const TestSignal s(1000000);
    aoquad_outputs *outputs = openOutputs(-1, 1);
    ASSERT_EQ(aoquad_outputs_stream_begin(outputs, 100000.0, 10000), 0);
    int32 written = -1;
    std::future<int32> writer = std::async(std::launch::async, [&] {
        return write(outputs, s, 0, static_cast<int32>(s.nObs), -1, &written);
    });
    std::this_thread::sleep_for(200ms);  // it waits for room
    const double levels[4] = {0, 0, 0, 0};
    EXPECT_EQ(aoquad_outputs_set(outputs, levels), AOQUAD_ERROR_BUSY);
    EXPECT_EQ(aoquad_outputs_wait(outputs, 0.01), AOQUAD_ERROR_TIMED_OUT);
    EXPECT_GT(progress(outputs), 0);
    EXPECT_EQ(aoquad_outputs_abort(outputs), 0) << lastError().text;
    EXPECT_EQ(writer.get(), AOQUAD_ERROR_ABORTED);
    EXPECT_GT(written, 10000);
    EXPECT_LT(written, s.nObs);
    EXPECT_EQ(aoquad_outputs_wait(outputs, -1), AOQUAD_ERROR_ABORTED);
    EXPECT_EQ(liveTasks(), 0);
    // What was generated before the abort went out gapless.
    expectCaptured(s, progress(outputs));
}

}  // namespace
