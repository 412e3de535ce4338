// A schedule of segments on the simulated chassis, through its capture and
// timeline, at time scale 0 and in real time: segments of 1, 7 and 100,000
// scans back to back; a looping segment replaced at the end of a whole pass
// and ended during a pass; adds from another thread; running dry; a segment
// out of range; released segments freed at once; onsets and the start time
// against the timeline; abort and close; a trigger; 1, 4 and 16 channels;
// and which calls each state takes.
#include "host_fixture.h"

#include "daqmxsim.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// k channels of n scans in (-1, 1), every bit of the mantissa in use and
// different for each seed, so that a capture shows any scan out of place.
struct Arrays {
    // Each draw shifts the state right by 11, which leaves 53 bits, and divides by 2^53, giving a
    // value from 0 up to but not including 1; times 2 minus 1 puts it in the -1 to 1 V that
    // openList declares. So untouched arrays are within range, and a test that wants a refusal has
    // to spoil a sample itself.
    Arrays(std::size_t k, std::int64_t n, std::uint64_t seed) : channel(k), nObs(n)
    {
        // The state is seeded once and runs on from one channel to the next, so the channels of
        // one Arrays differ too and a swap of channels shows in a capture. The same seed and sizes
        // give the same samples again.
        std::uint64_t state = 0x9E3779B97F4A7C15ull ^ (seed * 0xD1B54A32D192ED03ull);
        for (auto &samples : channel) {
            samples.resize(static_cast<std::size_t>(n));
            for (double &v : samples) {
                state = state * 6364136223846793005ull + 1442695040888963407ull;
                v = static_cast<double>(state >> 11) / 9007199254740992.0 * 2.0 - 1.0;
            }
            // Taken after the resize, since a resize may move the samples. Later code may change
            // samples in place but must not resize them. A copied Arrays would still point into
            // the original's samples, so the tests keep theirs in place or behind a unique_ptr.
            pointers.push_back(samples.data());
        }
    }
    std::int32_t k() const { return static_cast<std::int32_t>(channel.size()); }
    std::vector<std::vector<double>> channel;
    std::vector<const double *> pointers;
    // The scans of one pass; a segment with repeats plays this many several times over.
    std::int64_t nObs;
};

// What a capture should hold: so many scans of each segment's arrays, from
// its first, round and round.
struct Played {
    // Not owned: the Arrays must outlive the Played that names it.
    const Arrays *arrays;
    // May be more than the arrays hold: 7 scans played twice is 14 here, and expectCaptured wraps
    // round.
    std::int64_t scans;
};

std::int64_t scansOf(const std::vector<Played> &played)
{
    std::int64_t n = 0;
    for (const Played &p : played) n += p.scans;
    return n;
}

// The simulator's clock on the library's: what to add to a time of the
// timeline. From the closest of a few paired readings.
double simulatorToLibrary()
{
    // Starting from HUGE_VAL makes the first pair of readings count, whatever it took.
    double best = HUGE_VAL, offset = 0;
    for (int i = 0; i < 20; ++i) {
        const double before = aoquad_clock();
        const double sim = daqmxsim_clock();
        const double after = aoquad_clock();
        // The simulator's reading lies somewhere between the two of the library, so the midpoint
        // is off by at most half their distance. The narrowest pair therefore gives the best
        // offset, and a pair during which the thread was held up is passed over.
        if (after - before < best) {
            best = after - before;
            // With readings of 10.000 and 10.002 around a simulator time of 3.001, the offset is
            // 10.001 - 3.001 = 7.000, to be added to a time of the timeline.
            offset = (before + after) / 2 - sim;
        }
    }
    return offset;
}

// The fields start at -2 because -1 is an answer the library gives, for instance as the onset of a
// segment that has not begun. A -2 in a failure message means that the call left the field
// unwritten.
struct Report {
    int64 onsetScan = -2;
    int64 scansPlayed = -2;
    double onsetSeconds = -2;
};

// The check is an EXPECT, so a failed call is recorded and the test goes on with whatever the
// fields hold; the message names the failing call first.
Report segmentReport(aoquad_outputs *outputs, int64 segment)
{
    Report r;
    EXPECT_EQ(aoquad_outputs_segment(outputs, segment, &r.onsetScan, &r.scansPlayed, &r.onsetSeconds),
              0)
        << lastError().text;
    return r;
}

// As in Report, -2 stands for unwritten: a `playing` of -1 is a real answer, that no segment is
// playing. `released` is a count from the first segment on, not an index.
struct Status {
    int64 playing = -2;
    int64 released = -2;
};

Status scheduleStatus(aoquad_outputs *outputs)
{
    Status s;
    EXPECT_EQ(aoquad_outputs_schedule_status(outputs, &s.playing, &s.released), 0)
        << lastError().text;
    return s;
}

// NaN is a valid answer here, for a start that is not known, so callers test it with isnan; -1 is
// left only when the call wrote nothing.
double startTime(aoquad_outputs *outputs)
{
    double seconds = -1;
    EXPECT_EQ(aoquad_outputs_start_time(outputs, &seconds), 0) << lastError().text;
    return seconds;
}

struct Scale {
    const char *what;
    double timeScale;
};
// Several tests go by whether timeScale is above 0 to decide how long to sleep, since a pause
// measured in scans means something in real time only.
const Scale kScales[] = {{"time scale 0", 0.0}, {"real time", 1.0}};

class Schedules : public RecordingHost {
protected:
    // Opens `list` (NULL: the default outputs) from -1 to 1 V.
    aoquad_outputs *openList(const char *list = nullptr)
    {
        aoquad_outputs *outputs = nullptr;
        EXPECT_EQ(aoquad_outputs_open_channels(list, -1, 1, &outputs), 0) << lastError().text;
        // Only handles that did open are kept, so closeAll has no NULL to pass on.
        if (outputs != nullptr)
            opened_.push_back(outputs);
        return outputs;
    }
    void closeAll()
    {
        for (aoquad_outputs *outputs : opened_) aoquad_outputs_close(outputs);
        // Emptied so that a second closeAll, or one in a later round of a loop, does not close the
        // same handle again. A test that closes a handle itself has to clear the list too.
        opened_.clear();
    }
    // Run `run` at `scale`: a capture and timeline of its own, and the
    // default outputs.
    aoquad_outputs *openRun(const Scale &scale, int run)
    {
        record(std::to_string(run).c_str());
        EXPECT_EQ(daqmxsim_set_time_scale(scale.timeScale), 0);
        return openList();
    }
    // Returns the status unchecked, because many callers expect a refusal. A `repeats` of 0 loops
    // the segment until another follows or the schedule is ended. The samples of `a` have to stay
    // in place until the segment is released.
    static int32 add(aoquad_outputs *outputs, const Arrays &a, int64 repeats,
                     int64 *segment = nullptr)
    {
        return aoquad_outputs_schedule_add(outputs, a.pointers.data(), a.k(), a.nObs, repeats,
                                           segment);
    }
    // The capture holds `played`, bit for bit and nothing else.
    void expectCaptured(const std::vector<Played> &played)
    {
        // Guards played[0] below. The ASSERTs in this method leave only the method: the calling
        // test carries on after a failed comparison, with the failure recorded.
        ASSERT_FALSE(played.empty());
        const std::size_t k = played[0].arrays->channel.size();
        const std::vector<double> got = captured();
        ASSERT_EQ(capturedChannels(), static_cast<int>(k));
        // The exact size comes first for two reasons: it finds scans too many or too few, and it
        // keeps the indexing of `got` below within bounds.
        ASSERT_EQ(got.size(), static_cast<std::size_t>(scansOf(played)) * k);
        // The capture is interleaved, one scan after another, so `at` is the first sample of the
        // current scan and runs on across the parts. With 4 channels, channel 2 of scan 3 is
        // got[14].
        std::size_t at = 0;
        for (std::size_t p = 0; p < played.size(); ++p) {
            const Arrays &a = *played[p].arrays;
            for (std::int64_t i = 0; i < played[p].scans; ++i, at += k)
                for (std::size_t c = 0; c < k; ++c)
                    ASSERT_EQ(std::memcmp(&got[at + c], &a.channel[c][static_cast<std::size_t>(i % a.nObs)],
                                          sizeof(double)),
                              0)
                        << "part " << p << ", its scan " << i << ", channel " << c;
        }
    }
};

TEST_F(Schedules, SegmentsOf1And7And100000ScansPlayBackToBackBitForBitWithTheirOnsets)
{
    const Arrays one(4, 1, 1), seven(4, 7, 2), many(4, 100000, 3);
    // (arrays, repeats): each onset is the sum of the scans before it.
    const std::vector<std::pair<const Arrays *, int64>> segments = {
        {&one, 3}, {&seven, 2}, {&many, 1}, {&one, 1}, {&seven, 5}, {&one, 2}, {&seven, 1}};
    std::vector<Played> played;
    for (const auto &s : segments) played.push_back({s.first, s.first->nObs * s.second});
    int run = 0;
    for (const Scale &scale : kScales) {
        SCOPED_TRACE(scale.what);
        aoquad_outputs *outputs = openRun(scale, ++run);
        // An ASSERT inside this lambda returns from the lambda only; the checks after it still
        // run.
        silently([&] {
            ASSERT_EQ(aoquad_outputs_schedule_begin(outputs, 100000.0, 0), 0) << lastError().text;
            for (std::size_t i = 0; i < segments.size(); ++i) {
                int64 index = -1;
                ASSERT_EQ(add(outputs, *segments[i].first, segments[i].second, &index), 0)
                    << lastError().text;
                EXPECT_EQ(index, static_cast<int64>(i));
            }
            // Everything is added before the start, so the schedule cannot run dry here however
            // slowly this thread runs.
            ASSERT_EQ(aoquad_outputs_schedule_start(outputs), 0) << lastError().text;
            ASSERT_EQ(aoquad_outputs_schedule_end(outputs), 0) << lastError().text;
            // Ending twice is accepted at this point, before the wait.
            // EachStateTakesTheCallsItShouldAndRefusesTheRestClearly shows the same call refused
            // once the wait has reported the end.
            EXPECT_EQ(aoquad_outputs_schedule_end(outputs), 0) << "a second end";
            ASSERT_EQ(aoquad_outputs_wait(outputs, -1), 0) << lastError().text;
        });
        expectCaptured(played);
        EXPECT_EQ(progress(outputs), scansOf(played));
        int64 onset = 0;
        for (std::size_t i = 0; i < segments.size(); ++i) {
            // Asked after the wait, when the counts are final. The onset expected is summed from
            // the scans planned, not from the reports, so one wrong report cannot hide another.
            const Report r = segmentReport(outputs, static_cast<int64>(i));
            EXPECT_EQ(r.onsetScan, onset) << "segment " << i;
            EXPECT_EQ(r.scansPlayed, played[i].scans) << "segment " << i;
            onset += played[i].scans;
        }
        const Status status = scheduleStatus(outputs);
        EXPECT_EQ(status.playing, -1) << "after the last scan";
        EXPECT_EQ(status.released, static_cast<int64>(segments.size()));
        const std::vector<Generation> rows = timeline();
        ASSERT_EQ(rows.size(), 1u) << "one generation";
        EXPECT_EQ(rows[0].scans, scansOf(played));
        EXPECT_EQ(liveTasks(), 0);
        closeAll();
    }
}

TEST_F(Schedules, OnsetSecondsAreTheStartTimePlusTheOnsetScanAndTheStartTimeIsTheTimelines)
{
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    const Arrays a(4, 3000, 4), b(4, 5000, 5);
    aoquad_outputs *outputs = openList();
    ASSERT_EQ(aoquad_outputs_schedule_begin(outputs, 100000.0, 0), 0) << lastError().text;
    EXPECT_TRUE(std::isnan(startTime(outputs))) << "before it begins";
    // Segment 0 is 4 passes of 3000 scans, 12,000 in all or 0.12 s; segment 1 then loops for a
    // time not fixed in advance.
    ASSERT_EQ(add(outputs, a, 4), 0);
    ASSERT_EQ(add(outputs, b, 0), 0);
    EXPECT_TRUE(std::isnan(segmentReport(outputs, 0).onsetSeconds));
    ASSERT_EQ(aoquad_outputs_schedule_start(outputs), 0) << lastError().text;
    // Longer than the 0.12 s of segment 0, so that the last add normally comes while segment 1
    // loops. How many passes that makes depends on the scheduling of the threads, which is why the
    // onset of segment 2 is built from the scans reported.
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(add(outputs, a, 1), 0) << lastError().text;
    ASSERT_EQ(aoquad_outputs_schedule_end(outputs), 0) << lastError().text;
    ASSERT_EQ(aoquad_outputs_wait(outputs, -1), 0) << lastError().text;
    const double offset = simulatorToLibrary();
    const std::vector<Generation> rows = timeline();
    ASSERT_EQ(rows.size(), 1u);
    const double start = startTime(outputs);
    // The two times come from different clocks, so they are compared only after the conversion and
    // within 2 ms.
    EXPECT_NEAR(start, rows[0].start + offset, 0.002);
    // The onsets in seconds follow from the rate actually in use, which is asked for here rather
    // than taken to be the 100,000 requested.
    float64 rate = 0;
    ASSERT_EQ(aoquad_outputs_actual_rate(outputs, &rate), 0);
    int64 onset = 0;
    for (int64 i = 0; i < 3; ++i) {
        const Report r = segmentReport(outputs, i);
        EXPECT_EQ(r.onsetScan, onset);
        // Compared exactly, so this has to be the same arithmetic as the library's: the scan
        // divided by the rate, then added to the start. For segment 1 at 100,000 scans a second
        // that is the start plus 0.12 s. Another order of operations could differ in the last bit.
        EXPECT_EQ(r.onsetSeconds, start + static_cast<double>(onset) / rate);
        onset += r.scansPlayed;
    }
    EXPECT_EQ(onset, rows[0].scans);
}

TEST_F(Schedules, StartTimesOfEveryKindOfPlaybackAreTheTimelinesInRealTimeAndNaNOtherwise)
{
    const Arrays a(4, 20000, 6);
    const struct {
        double timeScale;
        // Whether a start time is to be expected: of the three scales only 1 gives one, and both a
        // faster and a slower setting give NaN.
        bool known;
    } cases[] = {{1.0, true}, {0.0, false}, {2.0, false}};
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.timeScale);
        ASSERT_EQ(daqmxsim_set_time_scale(c.timeScale), 0);
        // One handle serves the three kinds in turn, so a start time left over from the playback
        // before would also show, as a mismatch with the new timeline.
        aoquad_outputs *outputs = openList();
        // A play, a finite loop and a stream: 0.2 to 0.3 s each in real time.
        for (int kind = 0; kind < 3; ++kind) {
            SCOPED_TRACE(kind);
            record(std::to_string(++run).c_str());
            if (kind == 0) {
                ASSERT_EQ(aoquad_outputs_play_n(outputs, a.pointers.data(), 4, a.nObs, 100000.0, 0),
                          0);
            } else if (kind == 1) {
                // Uses only the first 2000 scans of the arrays, 12 times: 24,000 scans or 0.24 s.
                ASSERT_EQ(aoquad_outputs_loop_n(outputs, a.pointers.data(), 4, 2000, 100000.0, 12),
                          0);
            } else {
                ASSERT_EQ(aoquad_outputs_stream_begin(outputs, 100000.0, 10000), 0);
                ASSERT_EQ(aoquad_outputs_stream_write_n(outputs, a.pointers.data(), 4,
                                                        static_cast<int32>(a.nObs), -1, nullptr),
                          0);
                ASSERT_EQ(aoquad_outputs_stream_end(outputs), 0);
            }
            ASSERT_EQ(aoquad_outputs_wait(outputs, -1), 0) << lastError().text;
            const double start = startTime(outputs);
            if (!c.known) {
                EXPECT_TRUE(std::isnan(start)) << start;
                // The wait is already done, so the outputs are free for the next kind; only the
                // comparison with the timeline is left out.
                continue;
            }
            const std::vector<Generation> rows = timeline();
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_NEAR(start, rows[0].start + simulatorToLibrary(), 0.002);
        }
        closeAll();
    }
}

// How many whole passes of `looped` the capture begins with, before
// `next` follows from its first scan to its end (-1 when it is not so).
std::int64_t passesBefore(const std::vector<double> &got, const Arrays &looped, const Arrays &next)
{
    const std::size_t k = looped.channel.size();
    const std::int64_t scans = static_cast<std::int64_t>(got.size() / k);
    // What is left after one whole `next` must divide evenly by the loop. With a loop of 20,000
    // and a next of 3000, a capture of 63,000 scans gives 3 passes. One of 62,999 gives 2 by
    // integer division, which accounts for only 43,000 scans, and so -1.
    const std::int64_t passes = (scans - next.nObs) / looped.nObs;
    // The test for less than 1 also covers a capture shorter than `next`, where the difference
    // above is negative.
    if (passes < 1 || passes * looped.nObs + next.nObs != scans)
        return -1;
    for (std::int64_t i = 0; i < scans; ++i) {
        const bool first = i < passes * looped.nObs;
        const Arrays &a = first ? looped : next;
        // The scan's place within its own arrays. After 3 passes of 20,000, scan 59,999 is the
        // last of the loop and scan 60,005 is scan 5 of `next`.
        const std::size_t at = static_cast<std::size_t>(first ? i % looped.nObs : i - passes * looped.nObs);
        for (std::size_t c = 0; c < k; ++c)
            if (std::memcmp(&got[static_cast<std::size_t>(i) * k + c], &a.channel[c][at], sizeof(double)) != 0)
                return -1;
    }
    return passes;
}

TEST_F(Schedules, ALoopingSegmentGivesWayToTheNextAtTheEndOfTheWholePassUnderWay)
{
    const Arrays looped(4, 20000, 7), next(4, 3000, 8);
    {
        SCOPED_TRACE("added before it began: one pass, at time scale 0");
        record("before");
        aoquad_outputs *outputs = openList();
        ASSERT_EQ(aoquad_outputs_schedule_begin(outputs, 100000.0, 0), 0);
        ASSERT_EQ(add(outputs, looped, 0), 0);
        ASSERT_EQ(add(outputs, next, 1), 0);
        // An end before the start is accepted once enough scans are held. The loop already has a
        // successor when it begins, so it plays the one pass and no more.
        ASSERT_EQ(aoquad_outputs_schedule_end(outputs), 0);
        ASSERT_EQ(aoquad_outputs_schedule_start(outputs), 0) << lastError().text;
        ASSERT_EQ(aoquad_outputs_wait(outputs, -1), 0) << lastError().text;
        EXPECT_EQ(passesBefore(captured(), looped, next), 1);
        EXPECT_EQ(segmentReport(outputs, 0).scansPlayed, looped.nObs);
        EXPECT_EQ(segmentReport(outputs, 1).onsetScan, looped.nObs);
        closeAll();
    }
    // In real time, with a buffer of 5,000 scans: the library writes at
    // most that far ahead of the generation, so an add early in a pass is
    // heard at the end of that pass, and one late in a pass at the end of
    // that one or the next.
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    const struct {
        const char *what;
        // The loop is 20,000 scans. At 2000 there are 18,000 left, far more than the buffer of
        // 5000, so the next pass cannot have been written yet. At 18,500 only 1500 are left, so
        // the start of another pass may already be in the buffer and then has to be played out.
        std::int64_t at;  // scan of the pass at which the add comes
    } cases[] = {{"added early in a pass", 2000}, {"added late in a pass", 18500}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Character 6 is the first after "added ", an e for early or an l for late.
        record(c.what[6] == 'e' ? "early" : "late");
        aoquad_outputs *outputs = openList();
        ASSERT_EQ(aoquad_outputs_schedule_begin(outputs, 100000.0, 5000), 0);
        ASSERT_EQ(add(outputs, looped, 0), 0);
        ASSERT_EQ(aoquad_outputs_schedule_start(outputs), 0) << lastError().text;
        // Into its second pass, then to the scan of the case.
        int64 generated = 0;
        // Bounded, so that a generation that stands still fails the checks below instead of
        // hanging the test. The second pass is due after 0.2 s, well inside the 2000 rounds of at
        // least 1 ms each.
        for (int i = 0; i < 2000; ++i) {
            generated = progress(outputs);
            // Waiting for the second pass makes sure that the loop has gone round at least once.
            // For the early case the loop leaves at about 22,000 generated scans, for the late one
            // at about 38,500.
            if (generated >= looped.nObs && generated % looped.nObs >= c.at)
                break;
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_EQ(add(outputs, next, 1), 0) << lastError().text;
        ASSERT_EQ(aoquad_outputs_schedule_end(outputs), 0);
        ASSERT_EQ(aoquad_outputs_wait(outputs, -1), 0) << lastError().text;
        const std::int64_t passes = passesBefore(captured(), looped, next);
        ASSERT_GT(passes, 0) << "whole passes, then the next segment from its first scan";
        // Counts the pass under way as a whole one: 22,000 / 20,000 + 1 = 2. An early add must
        // therefore give exactly 2 passes, and a late one at 38,500 gives 2 or 3.
        const std::int64_t under = generated / looped.nObs + 1;  // passes when the add came
        if (c.at < looped.nObs / 2)
            EXPECT_EQ(passes, under);
        else
            EXPECT_TRUE(passes == under || passes == under + 1) << passes << " vs " << under;
        const Report r = segmentReport(outputs, 1);
        EXPECT_EQ(r.onsetScan, passes * looped.nObs);
        // The bound is 25,000 scans. A late add at 38,500 that is heard after the third pass, at
        // 60,000, waits 21,500.
        EXPECT_LE(r.onsetScan - generated, 5000 + looped.nObs) << "one buffer and one pass";
        EXPECT_EQ(segmentReport(outputs, 0).scansPlayed, passes * looped.nObs);
        closeAll();
    }
}

TEST_F(Schedules, AnEndDuringALoopingSegmentEndsItAtTheEndOfItsPassAndTheOutputsGoToZero)
{
    const Arrays looped(4, 7001, 9);
    int run = 0;
    for (const Scale &scale : kScales) {
        SCOPED_TRACE(scale.what);
        aoquad_outputs *outputs = openRun(scale, ++run);
        // Configured while nothing plays and before the begin, so that it holds for this schedule.
        ASSERT_EQ(aoquad_outputs_configure(outputs, "after_playback", "zero"), 0);
        ASSERT_EQ(aoquad_outputs_schedule_begin(outputs, 100000.0, 0), 0);
        ASSERT_EQ(add(outputs, looped, 0), 0);
        ASSERT_EQ(aoquad_outputs_schedule_start(outputs), 0) << lastError().text;
        // In real time this is about 20,000 scans, inside the third pass, which ends at scan
        // 21,003; the end then comes in mid-pass. At time scale 0 the end follows the start
        // directly, and one pass is the least that must be played.
        if (scale.timeScale > 0)
            std::this_thread::sleep_for(200ms);
        ASSERT_EQ(aoquad_outputs_schedule_end(outputs), 0);
        EXPECT_EQ(add(outputs, looped, 1), AOQUAD_ERROR_NO_STREAM) << "after the end";
        ASSERT_EQ(aoquad_outputs_wait(outputs, -1), 0) << lastError().text;
        const std::vector<double> got = captured();
        const std::int64_t scans = static_cast<std::int64_t>(got.size() / 4);
        EXPECT_EQ(scans % looped.nObs, 0) << "whole passes";
        EXPECT_GE(scans, looped.nObs);
        // The count comes from the capture itself, so the size agrees by construction; what this
        // adds is that each scan is the right one, in its place in the pass.
        expectCaptured({{&looped, scans}});
        EXPECT_EQ(segmentReport(outputs, 0).scansPlayed, scans);
        EXPECT_EQ(held(), (std::vector<double>{0, 0, 0, 0})) << "after_playback zero";
        EXPECT_EQ(timeline().size(), 1u);
        EXPECT_EQ(liveTasks(), 1) << "the task that set 0 V";
        closeAll();
    }
}

TEST_F(Schedules, SegmentsAddedFromAnotherThreadWhileItPlaysFollowInTheOrderTheyCame)
{
    std::vector<std::unique_ptr<Arrays>> parts;
    // The lengths run from 1000 to 3183 scans and no two are alike, so segments taken in another
    // order would shift the scans after them as well as change their values.
    for (int i = 0; i < 60; ++i) parts.push_back(std::make_unique<Arrays>(4, 1000 + 37 * i, 100 + i));
    int run = 0;
    for (const Scale &scale : kScales) {
        SCOPED_TRACE(scale.what);
        aoquad_outputs *outputs = openRun(scale, ++run);
        ASSERT_EQ(aoquad_outputs_schedule_begin(outputs, 100000.0, 0), 0);
        // The first 30 hold 46,095 scans, about 0.46 s in real time. The other 30 come at steps of
        // a little over 5 ms, about 0.15 s in all, so the adding thread has a lead over the
        // generation.
        for (int i = 0; i < 30; ++i) ASSERT_EQ(add(outputs, *parts[static_cast<std::size_t>(i)], 1), 0);
        ASSERT_EQ(aoquad_outputs_schedule_start(outputs), 0) << lastError().text;
        // The rest from another thread, each a little before it is due,
        // while this one asks how far it came.
        std::atomic<bool> added{false};
        std::future<int32> adder = std::async(std::launch::async, [&] {
            for (std::size_t i = 30; i < parts.size(); ++i) {
                int64 index = -1;
                const int32 status = add(outputs, *parts[i], 1, &index);
                // A wrong index under a status of 0 is turned into -1, so that the one check of
                // adder.get() catches both kinds of failure.
                if (status != 0 || index != static_cast<int64>(i))
                    return status != 0 ? status : -1;
                std::this_thread::sleep_for(std::chrono::microseconds(scale.timeScale > 0 ? 5000 : 50));
            }
            added = true;
            // Called by the thread that adds, after its last add, so no add of this test can come
            // after the end.
            return aoquad_outputs_schedule_end(outputs);
        });
        Status last{-1, 0};
        while (!added) {
            const Status status = scheduleStatus(outputs);
            EXPECT_GE(status.playing, last.playing) << "in order";
            EXPECT_GE(status.released, last.released);
            // Keeps the highest index seen, so each poll is measured against the furthest point so
            // far and not just against the poll before.
            last.playing = std::max(last.playing, status.playing);
            last.released = status.released;
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_EQ(adder.get(), 0) << lastError().text;
        ASSERT_EQ(aoquad_outputs_wait(outputs, -1), 0) << lastError().text;
        std::vector<Played> played;
        for (const auto &p : parts) played.push_back({p.get(), p->nObs});
        expectCaptured(played);
        EXPECT_EQ(timeline().size(), 1u);
        closeAll();
    }
}

TEST_F(Schedules, RunningDryFailsAsAStreamDoesNamingTheSegmentAndScan)
{
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    const Arrays a(4, 30000, 10), b(4, 20000, 11);
    aoquad_outputs *outputs = openList();
    silently([&] {
        // Two segments and no end: after 30,000 + 20,000 scans, half a second, the schedule still
        // expects more, and that is what makes it fail instead of finishing.
        ASSERT_EQ(aoquad_outputs_schedule_begin(outputs, 100000.0, 0), 0);
        ASSERT_EQ(add(outputs, a, 1), 0);
        ASSERT_EQ(add(outputs, b, 1), 0);
        ASSERT_EQ(aoquad_outputs_schedule_start(outputs), 0) << lastError().text;
        EXPECT_EQ(aoquad_outputs_wait(outputs, -1), -200290);
    });
    // Copied here, because the add below sets the last error again and its text is compared with
    // this one. The scan in the message counts from 0 within its segment: 19999 is the last of the
    // 20,000 of segment 1.
    const std::string text = lastError().text;
    EXPECT_NE(text.find("ran dry after scan 19999 of segment 1 (50000 scans generated): no "
                        "segment came in time"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("The generation has stopped to prevent the regeneration of old samples."),
              std::string::npos)
        << text;
    EXPECT_EQ(add(outputs, a, 1), -200290) << "every later add";
    EXPECT_EQ(lastError().text, text);
    // An add repeats the failure itself, while an end is answered as if there were no schedule to
    // end. The wait below can be asked again and still gives the failure.
    EXPECT_EQ(aoquad_outputs_schedule_end(outputs), AOQUAD_ERROR_NO_STREAM);
    EXPECT_EQ(aoquad_outputs_wait(outputs, 0), -200290);
    // Running dry loses nothing: the scans of both segments were all generated before the stop.
    expectCaptured({{&a, a.nObs}, {&b, b.nObs}});
    const Status status = scheduleStatus(outputs);
    EXPECT_EQ(status.playing, -1);
    // Segments count as released after a failure too, so a host can free its arrays without a
    // special case.
    EXPECT_EQ(status.released, 2);
    const std::vector<Generation> rows = timeline();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, -200290);
    EXPECT_EQ(liveTasks(), 0);
}

TEST_F(Schedules, ASegmentOutOfRangeIsRefusedBeforeItIsTakenAndTheScheduleGoesOn)
{
    const Arrays a(4, 500, 12), b(4, 300, 13);
    Arrays loud(4, 100, 14), nan(4, 100, 15);
    // Changed in place after construction, so the pointers handed to the library still lead to
    // these samples. One bad value deep inside a segment, on one channel of four, has to be found.
    loud.channel[2][37] = 1.5;
    // NaN compares false with any bound, so a plain test for below or above the range would let it
    // through; it needs a case of its own.
    nan.channel[3][0] = std::nan("");
    aoquad_outputs *outputs = openList();
    ASSERT_EQ(aoquad_outputs_schedule_begin(outputs, 100000.0, 0), 0);
    silently([&] {
        // Starts at a value that is neither a real index here nor the -1 of a refusal, so that
        // both outcomes are seen to be written.
        int64 index = 99;
        ASSERT_EQ(add(outputs, a, 2, &index), 0);
        EXPECT_EQ(index, 0);
        EXPECT_EQ(add(outputs, loud, 1, &index), AOQUAD_ERROR_INVALID_ARGUMENT);
        EXPECT_EQ(index, -1);
        EXPECT_NE(lastError().text.find("scan 37 of the segment holds a value outside the declared "
                                        "range -1 to 1 V: the segment was not added, the schedule "
                                        "goes on"),
                  std::string::npos)
            << lastError().text;
        EXPECT_EQ(add(outputs, nan, 0, &index), AOQUAD_ERROR_INVALID_ARGUMENT);
        EXPECT_NE(lastError().text.find("scan 0 of the segment"), std::string::npos);
        ASSERT_EQ(aoquad_outputs_schedule_start(outputs), 0);
        // Follows two refusals and still gets number 1: indices count the segments taken, so a
        // host can match them with its own list.
        ASSERT_EQ(add(outputs, b, 1, &index), 0);
        EXPECT_EQ(index, 1) << "the refused took no number";
        EXPECT_EQ(add(outputs, loud, 3), AOQUAD_ERROR_INVALID_ARGUMENT) << "while it plays";
        ASSERT_EQ(aoquad_outputs_schedule_end(outputs), 0);
        ASSERT_EQ(aoquad_outputs_wait(outputs, -1), 0) << lastError().text;
    });
    // 1000 scans of `a` and 300 of `b`, with nothing from the refused arrays in between.
    expectCaptured({{&a, 2 * a.nObs}, {&b, b.nObs}});
}

// A segment's arrays on the heap, as a host that frees each once it is
// released would hold them.
struct HeapArrays {
    // The object has no destructor, and copying it copies only the pointers, so a vector of these
    // may grow without freeing any samples. The memory goes only through scribbleAndFree, called
    // once for each segment.
    explicit HeapArrays(const Arrays &from)
    {
        for (const auto &samples : from.channel) {
            double *copy = static_cast<double *>(std::malloc(samples.size() * sizeof(double)));
            std::memcpy(copy, samples.data(), samples.size() * sizeof(double));
            pointers.push_back(copy);
        }
    }
    // Overwritten first, so that a read after the release shows in the
    // capture even where the freed memory keeps its values.
    void scribbleAndFree(std::int64_t nObs)
    {
        for (double *p : pointers) {
            // 0.75 lies inside the declared range, so a late read would not be refused as out of
            // range but would reach the capture and fail the comparison there.
            std::fill(p, p + nObs, 0.75);
            std::free(p);
        }
        // Leaves no dangling pointers behind, and makes a second call do nothing.
        pointers.clear();
    }
    std::vector<double *> pointers;
};

TEST_F(Schedules, ASegmentReleasedIsNeverReadAgainSoThatItsArraysMayBeFreedAtOnce)
{
    std::vector<std::unique_ptr<Arrays>> parts;
    std::vector<int64> repeats;
    for (int i = 0; i < 80; ++i) {
        // Lengths from 500 to 1082 scans, each played 1 to 3 times, so the releases come at uneven
        // distances.
        parts.push_back(std::make_unique<Arrays>(4, 500 + 97 * (i % 7), 200 + i));
        repeats.push_back(i == 40 ? 0 : 1 + i % 3);  // segment 40 loops until 41 comes
    }
    int run = 0;
    for (const Scale &scale : kScales) {
        SCOPED_TRACE(scale.what);
        aoquad_outputs *outputs = openRun(scale, ++run);
        ASSERT_EQ(aoquad_outputs_schedule_begin(outputs, 100000.0, 0), 0);
        std::vector<HeapArrays> arrays;
        // The vector is complete before the adding thread starts and does not grow afterwards.
        // That thread can therefore read the element it is adding while this one clears the
        // elements already released.
        for (const auto &p : parts) arrays.emplace_back(*p);
        const auto addPart = [&](std::size_t i) {
            const double *const *channels = const_cast<const double *const *>(arrays[i].pointers.data());
            return aoquad_outputs_schedule_add(outputs, channels, 4, parts[i]->nObs, repeats[i], nullptr);
        };
        for (std::size_t i = 0; i < 20; ++i) ASSERT_EQ(addPart(i), 0);
        ASSERT_EQ(aoquad_outputs_schedule_start(outputs), 0) << lastError().text;
        std::future<int32> adder = std::async(std::launch::async, [&] {
            for (std::size_t i = 20; i < parts.size(); ++i) {
                // A failed add ends the thread's work and becomes the result of adder.get(); the
                // end is then not called.
                if (const int32 status = addPart(i))
                    return status;
                if (scale.timeScale > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(i == 40 ? 50 : 3));
            }
            return aoquad_outputs_schedule_end(outputs);
        });
        // Each segment's arrays are freed the moment it is released.
        std::size_t freed = 0;
        for (bool ended = false; !ended;) {
            // The end is looked for before the status is read. Once the wait reports it, one more
            // status follows and the last segments are freed; read the other way round, a segment
            // released between the two calls would be left out and `freed` would fall short of 80.
            ended = aoquad_outputs_wait(outputs, 0) != AOQUAD_ERROR_TIMED_OUT;
            const Status status = scheduleStatus(outputs);
            // Releases go in the order of the segments, so the count is enough: when it goes from
            // 3 to 5, segments 3 and 4 are freed.
            for (; freed < static_cast<std::size_t>(status.released); ++freed)
                arrays[freed].scribbleAndFree(parts[freed]->nObs);
        }
        ASSERT_EQ(adder.get(), 0) << lastError().text;
        ASSERT_EQ(aoquad_outputs_wait(outputs, 0), 0) << lastError().text;
        EXPECT_EQ(freed, parts.size()) << "all released once it has ended";
        std::vector<Played> played;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            // Taken from the report because the passes of the looping segment 40 depend on when 41
            // arrived. For the others the count is fixed and checked against the repeats.
            const std::int64_t scans = segmentReport(outputs, static_cast<int64>(i)).scansPlayed;
            EXPECT_EQ(scans % parts[i]->nObs, 0) << "whole passes of segment " << i;
            if (repeats[i] > 0) {
                EXPECT_EQ(scans, repeats[i] * parts[i]->nObs) << "segment " << i;
            }
            played.push_back({parts[i].get(), scans});
        }
        expectCaptured(played);
        closeAll();
    }
}

// How long `call` took, in seconds.
template <typename Call>
double secondsFor(Call &&call)
{
    // The steady clock is not moved by changes to the system time, so the bound on an abort or a
    // close holds.
    const auto begun = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
}

TEST_F(Schedules, AbortAndCloseEndASchedulePromptlyAndFreeEverySegment)
{
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    const Arrays looped(4, 5003, 16), other(4, 1000, 17);
    aoquad_outputs *outputs = openList();
    {
        SCOPED_TRACE("an abort while it plays");
        ASSERT_EQ(aoquad_outputs_schedule_begin(outputs, 100000.0, 0), 0);
        ASSERT_EQ(add(outputs, looped, 0), 0);
        ASSERT_EQ(aoquad_outputs_schedule_start(outputs), 0) << lastError().text;
        // 0.3 s is nominally 30,000 scans, or nearly 6 passes of 5003; the check for more than
        // 20,000 below leaves room for a slow start.
        std::this_thread::sleep_for(300ms);
        EXPECT_LT(secondsFor([&] { EXPECT_EQ(aoquad_outputs_abort(outputs), 0) << lastError().text; }),
                  0.5)
            << "within 100 ms, with a generous bound";
        EXPECT_EQ(aoquad_outputs_wait(outputs, 0), AOQUAD_ERROR_ABORTED);
        EXPECT_NE(lastError().text.find("the schedule was aborted after scan "), std::string::npos)
            << lastError().text;
        // After an abort the schedule is gone for each of the three calls that would carry it on,
        // while the wait and the reports still answer for it.
        EXPECT_EQ(add(outputs, other, 1), AOQUAD_ERROR_NO_STREAM);
        EXPECT_EQ(aoquad_outputs_schedule_end(outputs), AOQUAD_ERROR_NO_STREAM);
        EXPECT_EQ(aoquad_outputs_schedule_start(outputs), AOQUAD_ERROR_NO_STREAM);
        const Status status = scheduleStatus(outputs);
        EXPECT_EQ(status.playing, -1);
        // The loop was cut off rather than finished, but its arrays are released all the same.
        EXPECT_EQ(status.released, 1);
        const int64 scans = progress(outputs);
        EXPECT_GT(scans, 20000);
        // An abort does not wait for the end of a pass, so the scans need not be a multiple of
        // 5003. The capture has to hold exactly as many as progress reports, which means that the
        // count is that of scans generated and not of scans written ahead.
        expectCaptured({{&looped, scans}});
        EXPECT_EQ(liveTasks(), 0);
    }
    {
        SCOPED_TRACE("an abort before the start");
        record("before");
        // The same handle begins a new schedule after the abort, so an abort leaves the outputs
        // usable.
        ASSERT_EQ(aoquad_outputs_schedule_begin(outputs, 100000.0, 0), 0);
        ASSERT_EQ(add(outputs, other, 1), 0);
        ASSERT_EQ(aoquad_outputs_abort(outputs), 0) << lastError().text;
        EXPECT_EQ(aoquad_outputs_wait(outputs, 0), AOQUAD_ERROR_ABORTED);
        EXPECT_NE(lastError().text.find("aborted before its generation started, 1 segments added"),
                  std::string::npos)
            << lastError().text;
        EXPECT_EQ(scheduleStatus(outputs).released, 1);
        EXPECT_TRUE(timeline().empty());
        EXPECT_EQ(liveTasks(), 0);
    }
    {
        SCOPED_TRACE("a close while it plays");
        ASSERT_EQ(aoquad_outputs_schedule_begin(outputs, 100000.0, 0), 0);
        ASSERT_EQ(add(outputs, looped, 0), 0);
        ASSERT_EQ(aoquad_outputs_schedule_start(outputs), 0) << lastError().text;
        std::this_thread::sleep_for(100ms);
        EXPECT_LT(secondsFor([&] { EXPECT_EQ(aoquad_outputs_close(outputs), 0) << lastError().text; }),
                  0.5);
        // The handle was closed directly and not through closeAll, so it must not stay in the list
        // to be closed again.
        opened_.clear();
        // Passes the closed handle on purpose: the library has to recognize it as no longer valid
        // and answer with a status.
        EXPECT_EQ(add(outputs, other, 1), AOQUAD_ERROR_INVALID_HANDLE);
        EXPECT_EQ(liveTasks(), 0);
    }
}

TEST_F(Schedules, ATriggeredScheduleArmsAtItsStartAndPlaysFromTheEdge)
{
    // The devices are set before the outputs are opened, because the default outputs are found
    // among them; the arrays here need four channels, and the trigger a terminal on the chassis.
    ASSERT_EQ(daqmxsim_set_devices("cDAQ1=cDAQ-9178;cDAQ1Mod1=NI 9263"), 0);
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    const Arrays a(4, 4000, 18), b(4, 6000, 19);
    aoquad_outputs *outputs = openList();
    ASSERT_EQ(aoquad_outputs_configure(outputs, "start_trigger", "/cDAQ1/PFI0"), 0);
    ASSERT_EQ(aoquad_outputs_schedule_begin(outputs, 100000.0, 0), 0);
    ASSERT_EQ(add(outputs, a, 2), 0);
    // With a trigger configured, the start returns once the schedule is armed. Until the edge it
    // reports like one that has not begun: no scans, no segment playing, an onset of -1 and a
    // start time of NaN.
    ASSERT_EQ(aoquad_outputs_schedule_start(outputs), 0) << lastError().text;
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(aoquad_outputs_wait(outputs, 0.05), AOQUAD_ERROR_TIMED_OUT) << "armed";
    EXPECT_EQ(progress(outputs), 0);
    EXPECT_EQ(scheduleStatus(outputs).playing, -1);
    EXPECT_EQ(segmentReport(outputs, 0).onsetScan, -1);
    EXPECT_TRUE(std::isnan(startTime(outputs)));
    ASSERT_EQ(add(outputs, b, 1), 0) << "while it is armed";
    ASSERT_EQ(daqmxsim_fire_trigger("/cDAQ1/PFI0"), 0);
    // May come after the edge without a race in practice: 8000 + 6000 scans are queued, which is
    // 0.14 s of output.
    ASSERT_EQ(aoquad_outputs_schedule_end(outputs), 0);
    ASSERT_EQ(aoquad_outputs_wait(outputs, -1), 0) << lastError().text;
    expectCaptured({{&a, 2 * a.nObs}, {&b, b.nObs}});
    const std::vector<Generation> rows = timeline();
    ASSERT_EQ(rows.size(), 1u);
    // At least 0.15 s pass between the start call and the edge, far more than the 2 ms allowed, so
    // a start time taken from the call instead of the edge would fail here.
    EXPECT_NEAR(startTime(outputs), rows[0].start + simulatorToLibrary(), 0.002) << "at the edge";
    EXPECT_EQ(segmentReport(outputs, 1).onsetScan, 2 * a.nObs);
}

TEST_F(Schedules, AnAbortWhileArmedEndsItPromptlyAndReleasesEverySegment)
{
    ASSERT_EQ(daqmxsim_set_devices("cDAQ1=cDAQ-9178;cDAQ1Mod1=NI 9263"), 0);
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    const Arrays looped(4, 4000, 26);
    aoquad_outputs *outputs = openList();
    ASSERT_EQ(aoquad_outputs_configure(outputs, "start_trigger", "/cDAQ1/PFI0"), 0);
    ASSERT_EQ(aoquad_outputs_configure(outputs, "after_playback", "zero"), 0);
    ASSERT_EQ(aoquad_outputs_schedule_begin(outputs, 100000.0, 0), 0);
    // The trigger is not fired in this test, so the abort has to end a generation that is still
    // waiting for its first scan.
    ASSERT_EQ(add(outputs, looped, 0), 0);
    ASSERT_EQ(aoquad_outputs_schedule_start(outputs), 0) << lastError().text;
    std::this_thread::sleep_for(100ms);
    EXPECT_LT(secondsFor([&] { EXPECT_EQ(aoquad_outputs_abort(outputs), 0) << lastError().text; }),
              0.5)
        << "within 100 ms, with a generous bound";
    EXPECT_EQ(aoquad_outputs_wait(outputs, 0), AOQUAD_ERROR_ABORTED);
    EXPECT_NE(lastError().text.find("aborted before its first scan, 0 scans generated"),
              std::string::npos)
        << lastError().text;
    const Status status = scheduleStatus(outputs);
    EXPECT_EQ(status.playing, -1);
    // Released although it never played: release follows the end of the schedule and not only the
    // end of a segment's own scans.
    EXPECT_EQ(status.released, 1);
    EXPECT_EQ(segmentReport(outputs, 0).onsetScan, -1) << "it never began";
    EXPECT_EQ(held(), (std::vector<double>{0, 0, 0, 0})) << "after_playback zero";
    EXPECT_EQ(liveTasks(), 1) << "the task that set 0 V";
}

TEST_F(Schedules, OnOneFourAndSixteenChannelsEverySegmentPlaysOnItsOutputs)
{
    ASSERT_EQ(daqmxsim_set_devices("cDAQ1=cDAQ-9178;cDAQ1Mod1=NI 9264;cDAQ1Mod2=NI 9263"), 0);
    const struct {
        const char *list;
        std::size_t k;
    } lists[] = {{"cDAQ1Mod2/ao2", 1}, {"cDAQ1Mod2/ao0:3", 4}, {"cDAQ1Mod1/ao0:15", 16}};
    int run = 0;
    for (const Scale &scale : kScales) {
        ASSERT_EQ(daqmxsim_set_time_scale(scale.timeScale), 0);
        for (const auto &l : lists) {
            SCOPED_TRACE(std::string(l.list) + ", " + scale.what);
            // `run` goes up across both loops, so the 2 scales times 3 lists make six recordings
            // with names of their own.
            record(std::to_string(++run).c_str());
            const Arrays one(l.k, 1, 20), seven(l.k, 7, 21), long_(l.k, 3000, 22), looped(l.k, 500, 23);
            aoquad_outputs *outputs = openList(l.list);
            ASSERT_EQ(aoquad_outputs_schedule_begin(outputs, 25000.0, 0), 0) << lastError().text;
            ASSERT_EQ(add(outputs, one, 5), 0) << lastError().text;
            ASSERT_EQ(add(outputs, seven, 3), 0);
            ASSERT_EQ(add(outputs, long_, 2), 0);
            ASSERT_EQ(add(outputs, looped, 0), 0);
            ASSERT_EQ(aoquad_outputs_schedule_start(outputs), 0) << lastError().text;
            // The end may come before the loop is reached or while it plays, so its passes are
            // read from the report below; it must still be a whole number of them.
            ASSERT_EQ(aoquad_outputs_schedule_end(outputs), 0);
            ASSERT_EQ(aoquad_outputs_wait(outputs, -1), 0) << lastError().text;
            const int64 passes = segmentReport(outputs, 3).scansPlayed;
            EXPECT_EQ(passes % looped.nObs, 0);
            // 1 scan 5 times, 7 scans 3 times, 3000 scans twice, then the passes of the loop.
            expectCaptured({{&one, 5}, {&seven, 21}, {&long_, 6000}, {&looped, passes}});
            closeAll();
        }
    }
}

TEST_F(Schedules, EachStateTakesTheCallsItShouldAndRefusesTheRestClearly)
{
    const Arrays a(4, 100, 24), single(4, 1, 25);
    aoquad_outputs *outputs = openList();
    // Not a value that a call here should give, so that the -1 of a refused add is seen to be
    // written.
    int64 index = 7;
    silently([&] {
        // No schedule: nothing to add to, start, end or report on.
        EXPECT_EQ(add(outputs, a, 1, &index), AOQUAD_ERROR_NO_STREAM);
        EXPECT_EQ(index, -1);
        EXPECT_EQ(aoquad_outputs_schedule_start(outputs), AOQUAD_ERROR_NO_STREAM);
        EXPECT_EQ(aoquad_outputs_schedule_end(outputs), AOQUAD_ERROR_NO_STREAM);
        int64 playing = 5, released = 5;
        EXPECT_EQ(aoquad_outputs_schedule_status(outputs, &playing, &released), AOQUAD_ERROR_NO_STREAM);
        EXPECT_EQ(playing, -1);
        EXPECT_EQ(released, 0);
        EXPECT_EQ(aoquad_outputs_segment(outputs, 0, nullptr, nullptr, nullptr), AOQUAD_ERROR_NO_STREAM);
        // A begin the driver refused leaves no schedule.
        EXPECT_EQ(aoquad_outputs_schedule_begin(outputs, 0.0, 0), -200077);
        EXPECT_EQ(aoquad_outputs_schedule_status(outputs, nullptr, nullptr), AOQUAD_ERROR_NO_STREAM);
        EXPECT_EQ(liveTasks(), 0);
        // Refused before any driver call.
        const int32 refused[] = {
            aoquad_outputs_schedule_begin(outputs, NAN, 0),
            aoquad_outputs_schedule_begin(outputs, -1.0, 0),
            aoquad_outputs_schedule_begin(outputs, 1000.0, 1),
            aoquad_outputs_schedule_begin(outputs, 1000.0, -5),
        };
        for (int32 status : refused) EXPECT_EQ(status, AOQUAD_ERROR_INVALID_ARGUMENT);
        float64 start = 0;
        EXPECT_EQ(aoquad_outputs_start_time(outputs, &start), 0);
        EXPECT_TRUE(std::isnan(start)) << "before any playback";
        EXPECT_EQ(aoquad_outputs_start_time(outputs, nullptr), AOQUAD_ERROR_INVALID_ARGUMENT);

        // A loop runs: the schedule's calls are busy, its reports have none.
        ASSERT_EQ(aoquad_outputs_loop_n(outputs, a.pointers.data(), 4, a.nObs, 1000.0, 0), 0);
        EXPECT_EQ(add(outputs, a, 1), AOQUAD_ERROR_BUSY);
        EXPECT_EQ(aoquad_outputs_schedule_start(outputs), AOQUAD_ERROR_BUSY);
        EXPECT_EQ(aoquad_outputs_schedule_end(outputs), AOQUAD_ERROR_BUSY);
        EXPECT_EQ(aoquad_outputs_schedule_begin(outputs, 1000.0, 0), AOQUAD_ERROR_BUSY);
        // The reports answer differently from the calls that act: a status finds no schedule to
        // describe, whatever else is running.
        EXPECT_EQ(aoquad_outputs_schedule_status(outputs, nullptr, nullptr), AOQUAD_ERROR_NO_STREAM);
        ASSERT_EQ(aoquad_outputs_abort(outputs), 0);

        // A schedule is under way: every other playback is busy.
        ASSERT_EQ(aoquad_outputs_schedule_begin(outputs, 1000.0, 0), 0) << lastError().text;
        const double levels[4] = {0, 0, 0, 0};
        EXPECT_EQ(aoquad_outputs_set(outputs, levels), AOQUAD_ERROR_BUSY);
        EXPECT_EQ(aoquad_outputs_play_n(outputs, a.pointers.data(), 4, a.nObs, 1000.0, 0),
                  AOQUAD_ERROR_BUSY);
        EXPECT_EQ(aoquad_outputs_start_n(outputs, a.pointers.data(), 4, a.nObs, 1000.0, 0),
                  AOQUAD_ERROR_BUSY);
        EXPECT_EQ(aoquad_outputs_loop_n(outputs, a.pointers.data(), 4, a.nObs, 1000.0, 1),
                  AOQUAD_ERROR_BUSY);
        EXPECT_EQ(aoquad_outputs_stream_begin(outputs, 1000.0, 0), AOQUAD_ERROR_BUSY);
        EXPECT_EQ(aoquad_outputs_schedule_begin(outputs, 1000.0, 0), AOQUAD_ERROR_BUSY);
        // The stream's own write and end are refused as well: a schedule under way is not a stream
        // that they could feed or finish.
        EXPECT_EQ(aoquad_outputs_stream_write_n(outputs, a.pointers.data(), 4, 10, 0, nullptr),
                  AOQUAD_ERROR_BUSY);
        EXPECT_EQ(aoquad_outputs_stream_end(outputs), AOQUAD_ERROR_BUSY);
        // Segments refused before they are taken.
        const double *const none[4] = {a.pointers[0], nullptr, a.pointers[2], a.pointers[3]};
        // In turn: no scans, negative repeats, a total that overflows, three arrays for four
        // outputs, a missing channel and no table. In the third, 100 scans times INT64_MAX / 50 is
        // about twice what an int64 holds, so the product must be checked without being formed in
        // one.
        const int32 bad[] = {
            aoquad_outputs_schedule_add(outputs, a.pointers.data(), 4, 0, 1, &index),
            aoquad_outputs_schedule_add(outputs, a.pointers.data(), 4, a.nObs, -1, &index),
            aoquad_outputs_schedule_add(outputs, a.pointers.data(), 4, a.nObs, INT64_MAX / 50, &index),
            aoquad_outputs_schedule_add(outputs, a.pointers.data(), 3, a.nObs, 1, &index),
            aoquad_outputs_schedule_add(outputs, none, 4, a.nObs, 1, &index),
            aoquad_outputs_schedule_add(outputs, nullptr, 4, a.nObs, 1, &index),
        };
        for (int32 status : bad) EXPECT_EQ(status, AOQUAD_ERROR_INVALID_ARGUMENT);
        EXPECT_EQ(index, -1);
        // Fewer than 2 scans cannot start, nor end before the start; the
        // schedule goes on.
        EXPECT_EQ(aoquad_outputs_schedule_start(outputs), AOQUAD_ERROR_INVALID_ARGUMENT);
        ASSERT_EQ(add(outputs, single, 1, &index), 0);
        EXPECT_EQ(index, 0);
        EXPECT_EQ(aoquad_outputs_schedule_start(outputs), AOQUAD_ERROR_INVALID_ARGUMENT);
        EXPECT_NE(lastError().text.find("holds 1 scan: it needs at least 2"), std::string::npos)
            << lastError().text;
        // One scan held is too few for an end before the start, yet a schedule with no segment at
        // all may be ended, as shown further down.
        EXPECT_EQ(aoquad_outputs_schedule_end(outputs), AOQUAD_ERROR_INVALID_ARGUMENT);
        EXPECT_EQ(aoquad_outputs_wait(outputs, 0.01), AOQUAD_ERROR_TIMED_OUT) << "not started";
        // Only segment 0 has been taken so far, so 1 lies just past the end and -1 before the
        // beginning. An index out of range is an invalid argument, not a missing schedule.
        EXPECT_EQ(aoquad_outputs_segment(outputs, 1, nullptr, nullptr, nullptr),
                  AOQUAD_ERROR_INVALID_ARGUMENT);
        EXPECT_EQ(aoquad_outputs_segment(outputs, -1, nullptr, nullptr, nullptr),
                  AOQUAD_ERROR_INVALID_ARGUMENT);
        // Brings the total to 101 scans, so the start that was refused twice now succeeds on the
        // same schedule.
        ASSERT_EQ(add(outputs, a, 1, &index), 0);
        EXPECT_EQ(index, 1);
        ASSERT_EQ(aoquad_outputs_schedule_start(outputs), 0) << lastError().text;
        EXPECT_EQ(aoquad_outputs_schedule_start(outputs), AOQUAD_ERROR_BUSY) << "started already";
        ASSERT_EQ(aoquad_outputs_schedule_end(outputs), 0);
        EXPECT_EQ(add(outputs, a, 1), AOQUAD_ERROR_NO_STREAM) << "after the end";
        ASSERT_EQ(aoquad_outputs_wait(outputs, -1), 0) << lastError().text;
        // Once ended, its reports stay until the next playback.
        EXPECT_EQ(aoquad_outputs_schedule_status(outputs, nullptr, &index), 0);
        EXPECT_EQ(index, 2);
        EXPECT_EQ(add(outputs, a, 1), AOQUAD_ERROR_NO_STREAM);
        EXPECT_EQ(aoquad_outputs_schedule_end(outputs), AOQUAD_ERROR_NO_STREAM);

        // Ended before its start with no segment: nothing plays.
        record("empty");
        ASSERT_EQ(aoquad_outputs_schedule_begin(outputs, 1000.0, 0), 0);
        EXPECT_EQ(aoquad_outputs_schedule_end(outputs), 0);
        // A wait of 0 already finds it finished and successful: with no segment held, the end
        // completes the schedule on the spot.
        EXPECT_EQ(aoquad_outputs_wait(outputs, 0), 0);
        EXPECT_EQ(aoquad_outputs_schedule_start(outputs), AOQUAD_ERROR_NO_STREAM);
        EXPECT_TRUE(timeline().empty());
        EXPECT_EQ(liveTasks(), 0);
        // A play after a schedule: no schedule to report on.
        ASSERT_EQ(aoquad_outputs_play_n(outputs, a.pointers.data(), 4, a.nObs, 100000.0, 0), 0);
        EXPECT_EQ(aoquad_outputs_schedule_status(outputs, nullptr, nullptr), AOQUAD_ERROR_NO_STREAM);
    });
}

}  // namespace
