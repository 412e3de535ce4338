// Gapless playback: what the chassis generated, start and wait, progress,
// abort, close while playing, and the refusals before anything is played.
#include "host_fixture.h"

#include "daqmxsim.h"
#include "test_files.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The timeline and the capture hold everything since the last record, so a test that plays several
// signals must call record before each one, or expectPlayedWhole finds too many rows.
class Playback : public RecordingHost {
protected:
    // The whole signal went out as one generation, bit for bit, and no task
    // is left.
    void expectPlayedWhole(aoquad_outputs *outputs, const TestSignal &signal) const
    {
        EXPECT_EQ(progress(outputs), signal.nObs);
        const std::vector<Generation> rows = timeline();
        // One row means that the signal was never split over two generations. The ASSERT also
        // keeps rows[0] from being read when there is none.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].scans, signal.nObs);
        EXPECT_EQ(rows[0].status, 0);
        const std::vector<double> expected = signal.interleaved();
        const std::vector<double> got = captured();
        // The sizes must agree before memcmp, which reads got.size() doubles from both. Comparing
        // bytes rather than values tells 0.0 from -0.0 too.
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_EQ(std::memcmp(got.data(), expected.data(), got.size() * sizeof(double)), 0);
        EXPECT_EQ(liveTasks(), 0);
    }
};

struct Shape {
    const char *what;
    int64 nObs;
    int32 blockLength;
};

TEST_F(Playback, EveryScanIsGeneratedOnceInOneGenerationBitForBit)
{
    const Shape shapes[] = {
        {"7 blocks and a partial one", 7 * 1000 + 123, 1000},
        // Blocks of 20,000 samples or more are written by two threads in
        // turn: the last one the second thread's, then the worker's.
        {"blocks in turn, 12 and a partial one", 12 * 5000 + 321, 5000},
        {"blocks in turn, 13 whole ones", 13 * 5000, 5000},
        {"the library's block (0.1 s), 7.5 blocks", 7500, 0},
        {"shorter than two blocks", 1500, 1000},
        {"the shortest signal", 2, 0},
    };
    aoquad_outputs *outputs = openOutputs(-1, 1);
    int run = 0;
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.what);
        record(std::to_string(++run).c_str());
        const TestSignal signal(shape.nObs);
        silently([&] { EXPECT_EQ(play(outputs, signal, 10000.0, shape.blockLength), 0) << lastError().text; });
        expectPlayedWhole(outputs, signal);
    }
}

// Blocks far shorter than the time a write may be late by: the driver's
// buffer still holds a good part of a second.
TEST_F(Playback, TinyBlocksPlayInRealTimeWithoutUnderflow)
{
    // At scale 1.0 the chassis generates in real time, so a worker that falls behind can really
    // underflow.
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    aoquad_outputs *outputs = openOutputs(-1, 1);
    const TestSignal signal(20000);  // 0.2 s at 100,000 scans/s
    int run = 0;
    // At this rate a block of 1 lasts 10 microseconds and a block of 10 lasts 100, far less than a
    // thread may be kept waiting by the scheduler.
    for (const int32 block : {1, 10}) {
        SCOPED_TRACE(block);
        record(std::to_string(++run).c_str());
        EXPECT_EQ(play(outputs, signal, 100000.0, block), 0) << lastError().text;
        expectPlayedWhole(outputs, signal);
    }
}

TEST_F(Playback, StartReturnsWhileItPlaysAndWaitCanPoll)
{
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    aoquad_outputs *outputs = openOutputs(-1, 1);
    const TestSignal signal(400);  // 0.4 s at 1000 scans/s
    silently([&] {
        ASSERT_EQ(start(outputs, signal, 1000.0, 50), 0) << lastError().text;
        EXPECT_EQ(aoquad_outputs_wait(outputs, 0), AOQUAD_ERROR_TIMED_OUT);
        EXPECT_EQ(aoquad_outputs_wait(outputs, 0.02), AOQUAD_ERROR_TIMED_OUT);
        // Running out of time counts as a failure for lastError, although the playback goes on
        // undisturbed.
        EXPECT_EQ(lastError().status, AOQUAD_ERROR_TIMED_OUT);
        int64 last = 0;
        int polls = 0;
        int32 status = AOQUAD_ERROR_TIMED_OUT;
        // Each wait doubles as the pause between polls. About 0.38 s remain, enough for some seven
        // timeouts; asking for three leaves room for a slow machine.
        while ((status = aoquad_outputs_wait(outputs, 0.05)) == AOQUAD_ERROR_TIMED_OUT) {
            const int64 now = progress(outputs);
            EXPECT_GE(now, last);
            EXPECT_LE(now, signal.nObs);
            last = now;
            ++polls;
        }
        EXPECT_EQ(status, 0) << lastError().text;
        EXPECT_GE(polls, 3);
    });
    EXPECT_EQ(progress(outputs), signal.nObs);
    // The final status is kept, not used up by the first wait that returns it.
    EXPECT_EQ(aoquad_outputs_wait(outputs, 0), 0) << "the same final status";
    EXPECT_EQ(aoquad_outputs_wait(outputs, -1), 0);
    ASSERT_EQ(timeline().size(), 1u);
    EXPECT_EQ(timeline()[0].scans, signal.nObs);
}

// Progress follows the generation at least every 100 ms, also while the
// library waits for room for a block that takes long to play.
TEST_F(Playback, ProgressIsCountedEvery100msWhileALongBlockWaitsForRoom)
{
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    aoquad_outputs *outputs = openOutputs(-1, 1);
    const TestSignal signal(4000);  // 4 s at 1000 scans/s, in blocks of 1 s
    ASSERT_EQ(start(outputs, signal, 1000.0, 1000), 0) << lastError().text;
    std::this_thread::sleep_for(500ms);
    const auto begun = std::chrono::steady_clock::now();
    for (int look = 0; look < 10; ++look) {
        std::this_thread::sleep_for(200ms);
        const double seconds =
            0.5 + std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        // The scans its clock made by now, less 100 ms and a margin.
        EXPECT_GE(progress(outputs), static_cast<int64>((seconds - 0.25) * 1000.0))
            << "after " << seconds << " s";
    }
    ASSERT_EQ(aoquad_outputs_abort(outputs), 0) << lastError().text;
}

TEST_F(Playback, ARunningPlaybackRefusesAnotherStartAndSet)
{
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    aoquad_outputs *outputs = openOutputs(-1, 1);
    // Two seconds of signal, so that the refused calls all fall well inside the playback.
    const TestSignal signal(2000);
    ASSERT_EQ(start(outputs, signal, 1000.0, 100), 0);
    const double levels[4] = {};
    EXPECT_EQ(start(outputs, signal, 1000.0, 100), AOQUAD_ERROR_BUSY);
    EXPECT_EQ(play(outputs, signal, 1000.0, 100), AOQUAD_ERROR_BUSY);
    EXPECT_EQ(aoquad_outputs_set(outputs, levels), AOQUAD_ERROR_BUSY);
    // A timeout on a wait of zero is how a running playback shows; a refused call that had
    // disturbed it would give another status here.
    EXPECT_EQ(aoquad_outputs_wait(outputs, 0), AOQUAD_ERROR_TIMED_OUT) << "it plays on";
    EXPECT_EQ(aoquad_outputs_abort(outputs), 0);
}

// Mid-signal the worker waits for space to write; after its last write it
// waits for the generation to end.
enum class AbortAt { BeforeTheFirstBlockEnds, MidSignal, AfterTheLastWrite, AfterTheEnd };

TEST_F(Playback, AbortStopsAtOnceAndWaitThenSaysSo)
{
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    const TestSignal signal(1000);  // 1 s at 1000 scans/s, blocks of 0.2 s
    for (const AbortAt at : {AbortAt::BeforeTheFirstBlockEnds, AbortAt::MidSignal,
                             AbortAt::AfterTheLastWrite, AbortAt::AfterTheEnd}) {
        SCOPED_TRACE(static_cast<int>(at));
        // Each case has a handle of its own while the earlier ones stay open; that works because a
        // stopped playback no longer holds the module.
        aoquad_outputs *outputs = openOutputs(-1, 1);
        ASSERT_EQ(start(outputs, signal, 1000.0, 200), 0);
        // At 400 two blocks are out and 600 scans are still to come. At 850 the last block, scans
        // 800 to 999, is already being generated, so it must have been written.
        const int64 from = at == AbortAt::MidSignal ? 400 : at == AbortAt::AfterTheLastWrite ? 850 : 0;
        while (progress(outputs) < from)
            std::this_thread::sleep_for(5ms);
        // Here the playback has ended by itself, and the abort that follows must change neither
        // its status nor its count.
        if (at == AbortAt::AfterTheEnd) {
            EXPECT_EQ(aoquad_outputs_wait(outputs, -1), 0);
        }
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(aoquad_outputs_abort(outputs), 0) << lastError().text;
        EXPECT_LT(std::chrono::steady_clock::now() - begin, 2s) << "no wait for the end";
        const int64 generated = progress(outputs);
        if (at == AbortAt::AfterTheEnd) {
            EXPECT_EQ(aoquad_outputs_wait(outputs, 0), 0);
            EXPECT_EQ(generated, signal.nObs);
            continue;
        }
        EXPECT_EQ(aoquad_outputs_wait(outputs, 0), AOQUAD_ERROR_ABORTED);
        EXPECT_EQ(aoquad_outputs_wait(outputs, -1), AOQUAD_ERROR_ABORTED);
        EXPECT_NE(lastError().text.find("aborted"), std::string::npos) << lastError().text;
        EXPECT_LT(generated, signal.nObs);
        // An abort before the first block ends may come before any scan is out, and then there is
        // no last sample to compare: the index would be -1.
        if (from > 0) {
            EXPECT_GE(generated, from);
            // The outputs hold the last sample generated.
            const std::vector<double> last = {signal.samples[0][generated - 1],
                                              signal.samples[1][generated - 1],
                                              signal.samples[2][generated - 1],
                                              signal.samples[3][generated - 1]};
            EXPECT_EQ(held(), last);
        }
        EXPECT_EQ(liveTasks(), 0);
    }
    // Each case adds one row, the aborted ones too, since record is not called between them.
    EXPECT_EQ(timeline().size(), 4u);
}

TEST_F(Playback, CloseWhilePlayingEndsTheBlockedPlayAndFreesTheHandle)
{
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    aoquad_outputs *outputs = openOutputs(-1, 1);
    const TestSignal signal(5000);  // 5 s
    // Written by the two threads and read only after the joins, which is what makes plain integers
    // enough.
    int32 played = 0, waited = 0;
    std::thread player([&] { played = play(outputs, signal, 1000.0, 100); });
    // Before the playback exists a wait of zero returns 0; once it runs the same call times out,
    // which ends the loop.
    while (aoquad_outputs_wait(outputs, 0) == 0)  // until it runs
        std::this_thread::sleep_for(1ms);
    std::thread waiter([&] { waited = aoquad_outputs_wait(outputs, -1); });
    // Gives the waiter time to block inside its wait, so that the close has two callers to wake.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(aoquad_outputs_close(outputs), 0) << lastError().text;
    // The handle is gone, so TearDown must not close it again.
    opened_.clear();
    player.join();
    waiter.join();
    EXPECT_EQ(played, AOQUAD_ERROR_ABORTED);
    EXPECT_EQ(waited, AOQUAD_ERROR_ABORTED);
    EXPECT_EQ(liveTasks(), 0);
    // The pointer is now only a value to be looked up and refused.
    EXPECT_EQ(aoquad_outputs_wait(outputs, 0), AOQUAD_ERROR_INVALID_HANDLE);
    EXPECT_EQ(aoquad_outputs_abort(outputs), AOQUAD_ERROR_INVALID_HANDLE);
}

enum class StopWith { Abort, Close };

// A start hands the driver two blocks of 8,000,000 scans before the
// generation begins; an abort or a close from another thread meanwhile
// stops it there, and the start says so.
TEST_F(Playback, AbortOrCloseStopAStartThatFillsTheBuffer)
{
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    // A capture of this signal could grow to 512 MB: 16,000,000 scans of four doubles.
    record(nullptr);
    const TestSignal signal(16000000, 0.5);  // 160 s at 100,000 scans/s
    for (const StopWith with : {StopWith::Abort, StopWith::Close}) {
        SCOPED_TRACE(with == StopWith::Abort ? "abort" : "close");
        aoquad_outputs *outputs = openOutputs(-1, 1);
        int32 started = 0;
        std::thread starter([&] { started = start(outputs, signal, 100000.0, 8000000); });
        // Once the start has made its task, while it fills the buffer.
        while (liveTasks() == 0)
            std::this_thread::sleep_for(1ms);
        // The task exists from the start of the fill; the pause puts the stop in the middle of it.
        std::this_thread::sleep_for(50ms);
        const auto begin = std::chrono::steady_clock::now();
        const int32 stopped =
            with == StopWith::Abort ? aoquad_outputs_abort(outputs) : aoquad_outputs_close(outputs);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        EXPECT_EQ(stopped, 0) << lastError().text;
        EXPECT_LT(took, 0.5) << "held up by the start";
        // Checked before the join on purpose: the abort or close must itself have seen the task
        // gone, not leave that to the starting thread.
        EXPECT_EQ(liveTasks(), 0) << "nothing runs once it has returned";
        starter.join();
        EXPECT_EQ(started, AOQUAD_ERROR_ABORTED);
        if (with == StopWith::Abort) {
            EXPECT_EQ(aoquad_outputs_wait(outputs, 0), AOQUAD_ERROR_ABORTED);
            // The generation never began, so however much of the buffer was filled, nothing counts
            // as generated.
            EXPECT_EQ(progress(outputs), 0);
            // The handle plays on afterwards.
            const TestSignal shortSignal(100);
            EXPECT_EQ(play(outputs, shortSignal, 10000.0, 0), 0) << lastError().text;
        } else {
            // This round's handle is the last one opened. The abort round's handle stays in the
            // list for TearDown.
            opened_.pop_back();
            EXPECT_EQ(aoquad_outputs_wait(outputs, 0), AOQUAD_ERROR_INVALID_HANDLE);
        }
        EXPECT_EQ(liveTasks(), 0);
    }
}

TEST_F(Playback, ASecondHandleOnTheModuleGetsTheDriversResourceErrorAndTheFirstPlaysOn)
{
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    // Both opens succeed, as opening reserves nothing; the conflict comes only when the second
    // handle tries to play.
    aoquad_outputs *first = openOutputs(-1, 1);
    aoquad_outputs *second = openOutputs(-1, 1);
    const TestSignal signal(300);
    ASSERT_EQ(start(first, signal, 1000.0, 50), 0);
    // The driver's code and not AOQUAD_ERROR_BUSY, which is for a playback running on the same
    // handle.
    EXPECT_EQ(play(second, signal, 1000.0, 50), -50103);
    EXPECT_NE(lastError().text.find("The specified resource is reserved."), std::string::npos)
        << lastError().text;
    // The failed play still counts as this handle's latest playback, so wait repeats its status.
    EXPECT_EQ(aoquad_outputs_wait(second, 0), -50103);
    EXPECT_EQ(aoquad_outputs_wait(first, -1), 0) << lastError().text;
    EXPECT_EQ(progress(first), signal.nObs);
    EXPECT_EQ(liveTasks(), 0);
}

// Thread B keeps starting playbacks on the handle while A plays: B's
// start gets in as soon as A's playback has ended, and B aborts it at once.
TEST_F(Playback, APlayReturnsItsOwnPlaybacksStatusNotOneStartedAfterIt)
{
    aoquad_outputs *outputs = openOutputs(-1, 1);
    const TestSignal mine(1000);
    // Long enough, at 4 s of signal, that B's abort lands while its playback is still running.
    const TestSignal theirs(400000);
    // The mix-up needs B to start in the short gap between the end of A's playback and the return
    // of its play, so the race is run many times.
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> played{false};
        std::atomic<int> theirsStarted{0};
        std::thread other([&] {
            while (!played.load()) {
                if (start(outputs, theirs, 100000.0, 0) == 0) {
                    ++theirsStarted;
                    aoquad_outputs_abort(outputs);
                }
            }
        });
        // BUSY only means that B got in first, so A tries again. Any other status must be A's own:
        // an ABORTED here would be B's, picked up by mistake.
        int32 status = AOQUAD_ERROR_BUSY;
        while (status == AOQUAD_ERROR_BUSY)  // while one of B's runs
            status = play(outputs, mine, 100000.0, 0);
        EXPECT_EQ(status, 0) << "round " << round << ": " << lastError().text;
        // Set before the join, or B would go on starting playbacks and never end.
        played = true;
        other.join();
        aoquad_outputs_abort(outputs);
    }
    EXPECT_EQ(liveTasks(), 0);
}

// All four channels read one long array whose last value is out of range:
// the check of the whole signal takes a while, and an abort ends it before
// any task is made for it.
TEST_F(Playback, AnAbortEndsTheStartsRangeCheckOfALongSignal)
{
    aoquad_outputs *outputs = openOutputs(-1, 1);
    // 2^25 samples take 256 MB. Sharing the array among the four channels avoids 1 GB and still
    // gives the check four full passes' worth of values.
    std::vector<double> samples(std::size_t(1) << 25, 0.5);
    // Only a check that reached the end would meet this value and refuse the signal for its range,
    // so ABORTED shows that it stopped earlier.
    samples.back() = 2.0;
    std::atomic<bool> returned{false};
    int32 status = 0;
    std::thread starting([&] {
        const double *ch = samples.data();
        status = aoquad_outputs_start(outputs, ch, ch, ch, ch, static_cast<int64>(samples.size()),
                                      100000.0, 0);
        returned = true;
    });
    // Repeated because an abort that comes before the start has begun finds nothing to stop and
    // has no effect on it.
    while (!returned.load())
        aoquad_outputs_abort(outputs);
    starting.join();
    EXPECT_EQ(status, AOQUAD_ERROR_ABORTED) << lastError().text;
    EXPECT_TRUE(linesStartingWith(traceLines(), "DAQmxCreateTask").empty()) << trace();
    // A start aborted this early still leaves its status for wait, as a playback would.
    EXPECT_EQ(aoquad_outputs_wait(outputs, 0), AOQUAD_ERROR_ABORTED);
    EXPECT_EQ(liveTasks(), 0);
}

TEST_F(Playback, SetThenPlayThenSetAgain)
{
    aoquad_outputs *outputs = openOutputs(-1, 1);
    const double levels[4] = {0.5, 0.5, 0.5, 0.5};
    // This leaves a task of set's own on the module, and the play below must succeed in spite of
    // it.
    ASSERT_EQ(aoquad_outputs_set(outputs, levels), 0);
    const TestSignal signal(100);
    EXPECT_EQ(play(outputs, signal, 1000.0, 0), 0) << lastError().text;
    // After a playback the outputs stay at its last scan.
    EXPECT_EQ(held()[3], signal.samples[3].back());
    EXPECT_EQ(aoquad_outputs_set(outputs, levels), 0) << lastError().text;
    EXPECT_EQ(held(), std::vector<double>(4, 0.5));
}

struct BadCall {
    const char *what;
    int nullChannel;  // -1: none
    int64 nObs;
    float64 rate;
    int32 blockLength;
};

TEST_F(Playback, BadArgumentsAreRefusedBeforeAnyDriverCall)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // Each case breaks one argument and leaves the others valid, so no refusal can be owed to a
    // second fault. The counts 1, 0 and -5 all lie below the minimum of 2.
    const BadCall calls[] = {
        {"channel 2 is NULL", 2, 100, 1000, 0},  {"nObs 1", -1, 1, 1000, 0},
        {"nObs 0", -1, 0, 1000, 0},              {"nObs negative", -1, -5, 1000, 0},
        {"rate NaN", -1, 100, kNaN, 0},          {"rate infinite", -1, 100, kInf, 0},
        {"blockLength negative", -1, 100, 1000, -1},
    };
    aoquad_outputs *outputs = openOutputs(-1, 1);
    const TestSignal signal(100);
    const std::size_t before = traceLines().size();
    for (const BadCall &c : calls) {
        // Rebuilt for each case, so that a channel set to null does not carry over into the next.
        const double *ch[4] = {signal.channel(0), signal.channel(1), signal.channel(2),
                               signal.channel(3)};
        if (c.nullChannel >= 0)
            ch[c.nullChannel] = nullptr;
        EXPECT_EQ(aoquad_outputs_play(outputs, ch[0], ch[1], ch[2], ch[3], c.nObs, c.rate,
                                      c.blockLength),
                  AOQUAD_ERROR_INVALID_ARGUMENT)
            << c.what;
        EXPECT_EQ(aoquad_outputs_start(outputs, ch[0], ch[1], ch[2], ch[3], c.nObs, c.rate,
                                       c.blockLength),
                  AOQUAD_ERROR_INVALID_ARGUMENT)
            << c.what;
    }
    EXPECT_EQ(traceLines().size(), before) << trace();
}

TEST_F(Playback, AValueOutsideTheRangeAnywhereIsRefusedBeforeAnythingPlays)
{
    aoquad_outputs *outputs = openOutputs(-1, 1);
    // With blocks of 1000, sample 0 is in the first block and 5123 in the sixth, long after a
    // generation would have begun. Refusing the second before anything plays takes a check of the
    // whole signal.
    for (const std::size_t at : {std::size_t{0}, std::size_t{5123}}) {
        TestSignal signal(7000);
        // 1.25 is exact in binary, so the driver's text can be searched for it as written.
        signal.samples[2][at] = 1.25;
        EXPECT_EQ(play(outputs, signal, 10000.0, 1000), -200561);
        const LastError last = lastError();
        EXPECT_NE(last.text.find("Attempted writing analog data that is too large or too small."),
                  std::string::npos)
            << last.text;
        EXPECT_NE(last.text.find("Requested Value: 1.25"), std::string::npos) << last.text;
    }
    // No record was called since SetUp, so this covers both attempts.
    EXPECT_TRUE(timeline().empty()) << "nothing was generated";
    EXPECT_EQ(liveTasks(), 0);
}

// The second thread of a playback written in turn: its failure ends the
// playback with its status and text, and its warning is the playback's.
TEST_F(Playback, AWriteOfTheSecondWriterFailsOrWarnsAsTheWorkersWould)
{
    // 100,000 scans/s, blocks of 10,000: five fill the buffer (#1 to #5),
    // then the worker writes #6, #8, ... and the second thread #7, #9, ...
    struct Rule {
        const char *rule;
        int32 status;
        const char *text;
    };
    const Rule rules[] = {
        {"DAQmxWriteAnalogF64#7=-201003", -201003, "writing scans 60000 to 69999 of 123457"},
        {"DAQmxWriteAnalogF64#9=200015", 200015, "writing scans 80000 to 89999 of 123457"},
    };
    const TestSignal signal(123457);
    for (const Rule &r : rules) {
        SCOPED_TRACE(r.rule);
        ASSERT_EQ(daqmxsim_reset(), 0);
        ASSERT_EQ(daqmxsim_set_time_scale(0.0), 0);
        aoquad_outputs *outputs = openOutputs(-1, 1);
        failWith(r.rule);
        EXPECT_EQ(play(outputs, signal, 100000.0, 0), r.status);
        EXPECT_NE(lastError().text.find(r.text), std::string::npos) << lastError().text;
        EXPECT_EQ(aoquad_outputs_close(outputs), 0);
        opened_.clear();
        EXPECT_EQ(liveTasks(), 0);
    }
}

// A long signal is checked in pieces on several threads, from its end: the
// value refused is still the first out of range, whichever channel holds
// it and however many channels there are.
TEST_F(Playback, TheFirstValueOutsideTheRangeOfALongSignalIsTheOneRefused)
{
    constexpr std::int64_t kScans = std::int64_t(1) << 21;
    for (const char *list : {"cDAQ1Mod1/ao0", "cDAQ1Mod1/ao0:2", "cDAQ1Mod1/ao0:3"}) {
        SCOPED_TRACE(list);
        aoquad_outputs *outputs = nullptr;
        ASSERT_EQ(aoquad_outputs_open_channels(list, -1, 1, &outputs), 0) << lastError().text;
        opened_.push_back(outputs);
        int32 k = 0;
        ASSERT_EQ(aoquad_outputs_channels(outputs, &k, nullptr, 0), 0);
        std::vector<std::vector<double>> samples(static_cast<std::size_t>(k),
                                                 std::vector<double>(kScans, 0.5));
        samples.front()[1500001] = 1.5;
        samples.back()[700003] = -1.25;
        samples.front().back() = 3.0;
        std::vector<const double *> ch;
        for (const std::vector<double> &c : samples) ch.push_back(c.data());
        EXPECT_EQ(aoquad_outputs_play_n(outputs, ch.data(), k, kScans, 100000.0, 0), -200561);
        const std::string text = lastError().text;
        EXPECT_NE(text.find("writing scans 700003 to 700003"), std::string::npos) << text;
        EXPECT_NE(text.find("Requested Value: -1.25"), std::string::npos) << text;
    }
    EXPECT_TRUE(timeline().empty()) << "nothing was generated";
    EXPECT_EQ(liveTasks(), 0);
}

}  // namespace
