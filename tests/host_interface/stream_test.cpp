// A stream the host writes while it plays: what the chassis generated for
// writes of odd sizes, at time scale 0 and in real time; the end; an
// underflow; timeouts with the count of scans taken; the refusals; abort
// before and during the generation; a blocked write holding up nothing; the
// wait handed to the driver; and a failed write whose stop fails too.
#include "host_fixture.h"

#include "daqmxsim.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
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
    // Begins a stream in real time with a buffer of `bufferScans` and writes
    // all of `s` to it without limit on a thread of its own, which has
    // filled the buffer, started the generation and waits for room by the
    // time this returns.
    std::future<int32> blockedWriter(aoquad_outputs *outputs, const TestSignal &s, double rate,
                                     int32 bufferScans, int32 &written)
    {
        EXPECT_EQ(daqmxsim_set_time_scale(1.0), 0);
        EXPECT_EQ(aoquad_outputs_stream_begin(outputs, rate, bufferScans), 0);
        std::future<int32> writer = std::async(std::launch::async, [this, outputs, &s, &written] {
            return write(outputs, s, 0, static_cast<int32>(s.nObs), -1, &written);
        });
        // However slow the machine: started, and a little more.
        for (int i = 0; i < 1000 && progress(outputs) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return writer;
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

TEST_F(Stream, WithoutAStreamWritesAndEndsHaveNoneAndAPlaybackOrAStreamRefusesTheRest)
{
    const TestSignal s(100);
    aoquad_outputs *outputs = openOutputs(-1, 1);
    TestSignal loud(10, 1.0);
    loud.samples[2][7] = 1.5;
    silently([&] {
        EXPECT_EQ(write(outputs, s, 0, 10), AOQUAD_ERROR_NO_STREAM);
        EXPECT_EQ(write(outputs, loud, 0, 10), AOQUAD_ERROR_NO_STREAM) << "not out of range";
        EXPECT_EQ(aoquad_outputs_stream_end(outputs), AOQUAD_ERROR_NO_STREAM);
        // A begin the driver refused leaves no stream, nor its failure.
        EXPECT_EQ(aoquad_outputs_stream_begin(outputs, 0.0, 0), -200077);
        EXPECT_EQ(write(outputs, s, 0, 10), AOQUAD_ERROR_NO_STREAM) << lastError().text;
        EXPECT_EQ(aoquad_outputs_stream_end(outputs), AOQUAD_ERROR_NO_STREAM);
        EXPECT_EQ(liveTasks(), 0);
        // A loop runs: writes are refused as busy, in range or not.
        ASSERT_EQ(aoquad_outputs_loop(outputs, s.channel(0), s.channel(1), s.channel(2),
                                      s.channel(3), s.nObs, 1000.0, 0),
                  0);
        EXPECT_EQ(write(outputs, s, 0, 10), AOQUAD_ERROR_BUSY);
        EXPECT_EQ(write(outputs, loud, 0, 10), AOQUAD_ERROR_BUSY);
        EXPECT_EQ(aoquad_outputs_stream_end(outputs), AOQUAD_ERROR_BUSY);
        ASSERT_EQ(aoquad_outputs_abort(outputs), 0);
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

TEST_F(Stream, AnAbortWhileTheEndStartsTheGenerationEndsTheStream)
{
    // The end starts a stream that never filled its buffer; its start is
    // slow, and an abort comes meanwhile.
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    const TestSignal s(100);
    aoquad_outputs *outputs = openOutputs(-1, 1);
    ASSERT_EQ(aoquad_outputs_stream_begin(outputs, 1000.0, 0), 0);
    ASSERT_EQ(write(outputs, s, 0, 100), 0);  // the buffer holds 500
    failWith("DAQmxStartTask=300ms");
    std::future<int32> ender =
        std::async(std::launch::async, [outputs] { return aoquad_outputs_stream_end(outputs); });
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(aoquad_outputs_abort(outputs), 0) << lastError().text;
    EXPECT_EQ(ender.get(), AOQUAD_ERROR_ABORTED);
    EXPECT_EQ(aoquad_outputs_wait(outputs, 2.0), AOQUAD_ERROR_ABORTED) << "it has ended";
    EXPECT_NE(lastError().text.find("before its generation started"), std::string::npos)
        << lastError().text;
    EXPECT_EQ(liveTasks(), 0);
    const double levels[4] = {0, 0, 0, 0};
    EXPECT_EQ(aoquad_outputs_set(outputs, levels), 0) << "not busy";
}

TEST_F(Stream, ABlockedWriteHoldsUpNothingAndAnAbortEndsIt)
{
    const TestSignal s(1000000);
    aoquad_outputs *outputs = openOutputs(-1, 1);
    int32 written = -1;
    std::future<int32> writer = blockedWriter(outputs, s, 100000.0, 10000, written);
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

// How long `call` took, in seconds.
template <typename Call>
double secondsFor(Call &&call)
{
    const auto begun = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
}

TEST_F(Stream, ABlockedWriteHoldsUpNeitherTheEndNorAnotherWritersTimeout)
{
    // A buffer of 2 s; the blocked write needs 4 s more to be taken.
    const TestSignal s(60000);
    aoquad_outputs *outputs = openOutputs(-1, 1);
    int32 written = -1;
    std::future<int32> writer = blockedWriter(outputs, s, 10000.0, 20000, written);
    // Bounds far above what is asked and far below the 4 s.
    int32 other = -1;
    EXPECT_LT(secondsFor([&] {
                  EXPECT_EQ(write(outputs, s, 0, 10, 0.1, &other), AOQUAD_ERROR_TIMED_OUT);
              }),
              2.0);
    EXPECT_EQ(other, 0);
    EXPECT_LT(secondsFor([&] { EXPECT_EQ(aoquad_outputs_stream_end(outputs), 0); }), 2.0);
    EXPECT_EQ(write(outputs, s, 0, 10, 0.1), AOQUAD_ERROR_NO_STREAM) << "after the end";
    EXPECT_EQ(writer.get(), 0) << lastError().text;
    EXPECT_EQ(written, s.nObs) << "the write under way when the end came is played whole";
    EXPECT_EQ(aoquad_outputs_wait(outputs, -1), 0) << lastError().text;
    expectCaptured(s, s.nObs);
    EXPECT_EQ(timeline().size(), 1u);
    EXPECT_EQ(liveTasks(), 0);
}

// The timeout argument of each write the driver was handed.
std::vector<double> writeTimeouts(const std::vector<std::string> &trace)
{
    std::vector<double> timeouts;
    for (const std::string &line : linesStartingWith(trace, "DAQmxWriteAnalogF64(")) {
        std::size_t at = 0;
        for (int comma = 0; comma < 3; ++comma)
            at = line.find(", ", at) + 2;
        timeouts.push_back(std::strtod(line.c_str() + at, nullptr));
    }
    return timeouts;
}

TEST_F(Stream, AWriteWithoutLimitWaitsInSlicesTheDriverTakes)
{
    const double unlimited[] = {-1.0, -HUGE_VAL, HUGE_VAL, 1e12};
    const TestSignal s(500);
    aoquad_outputs *outputs = openOutputs(-1, 1);
    ASSERT_EQ(aoquad_outputs_stream_begin(outputs, 1000.0, 100), 0);
    ASSERT_EQ(write(outputs, s, 0, 100), 0) << lastError().text;  // fills it: started
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(write(outputs, s, 100 * (i + 1), 100, unlimited[i]), 0) << unlimited[i];
    ASSERT_EQ(aoquad_outputs_stream_end(outputs), 0);
    ASSERT_EQ(aoquad_outputs_wait(outputs, -1), 0) << lastError().text;
    // Before the start the buffer takes the scans at once; after it, slices
    // of at most 0.1 s (no driver call of the library waits without a
    // bound), never a time the driver would refuse.
    EXPECT_EQ(writeTimeouts(traceLines()), (std::vector<double>{0, 0.1, 0.1, 0.1, 0.1}));
}

TEST_F(Stream, AFailedWriteEndsTheStreamWhenTheStopFailsToo)
{
    const TestSignal s(200);
    aoquad_outputs *outputs = openOutputs(-1, 1);
    failWith("DAQmxWriteAnalogF64#2=-201003,DAQmxStopTask#1=-201003");
    ASSERT_EQ(aoquad_outputs_stream_begin(outputs, 1000.0, 100), 0);
    ASSERT_EQ(write(outputs, s, 0, 100), 0) << lastError().text;  // fills it: started
    std::future<int32> writer =
        std::async(std::launch::async, [&] { return write(outputs, s, 100, 100); });
    if (writer.wait_for(10s) != std::future_status::ready) {
        ADD_FAILURE() << "the write still waits for the stream's end";
        aoquad_outputs_abort(outputs);
    }
    EXPECT_EQ(writer.get(), -201003);
    EXPECT_EQ(aoquad_outputs_wait(outputs, -1), -201003);
    EXPECT_NE(lastError().text.find("injected by rule DAQmxWriteAnalogF64#2"), std::string::npos)
        << lastError().text;
    EXPECT_EQ(liveTasks(), 0);
}

}  // namespace
