// What one playback works from: its mode, the caller's arrays, its task,
// where it is in the signal, and the one interleaved block that goes to
// the driver. Private to the player's sources.
#ifndef AOQUAD_PLAYER_PLAYBACK_H
#define AOQUAD_PLAYER_PLAYBACK_H

#include "range_check.h"
#include "schedule.h"
#include "task_config.h"

#include "common/heap.h"
#include "common/sample_array.h"

#include <atomic>
#include <cstdint>

namespace aoquad::player {

inline constexpr std::int32_t kMostChannels = 256;

// The longest waveform a loop hands to the driver once, to regenerate.
inline constexpr std::int64_t kRegeneratedScansAtMost = std::int64_t(1) << 22;
// The driver's buffer holds at least this long, in whole blocks, so that a
// writer of short blocks may be late by a good part of it without the
// generation running dry; but no more scans than this for it.
inline constexpr double kBufferFloorSeconds = 0.5;
inline constexpr std::int64_t kBufferFloorScansAtMost = std::int64_t(1) << 22;
// Work on the caller's arrays is done in pieces of this many scans, between
// which an abort is heard.
inline constexpr std::int64_t kPieceScans = std::int64_t(1) << 20;
// The longest a driver call of the player waits before the player looks at
// its state again.
inline constexpr double kSliceSeconds = 0.1;
// A wait longer than this waits without limit (the driver refuses a
// timeout it cannot keep).
inline constexpr double kForeverSeconds = 1e9;

// The buffer's floor at `rate`, in scans (at least 2).
std::int64_t bufferFloorScans(double rate);

// The caller's signal, as the host interface hands it over.
struct Signal {
    const float64 *const *channel;
    std::int32_t nChannels;
    std::int64_t nObs;
    float64 rate;
    int32 blockLength;  // scans per write; 0 lets the library choose
    // A loop plays the scans `repeats` times over (0: until aborted).
    bool loop = false;
    std::int64_t repeats = 1;
};

// One write to a stream: the host's scans, taken within the timeout.
struct StreamScans {
    const float64 *const *channel;
    std::int32_t nChannels;
    std::int32_t nScans;
    double timeoutSeconds;  // negative: without limit
};

enum class Mode { Once, RegeneratedLoop, StreamedLoop, Stream, Schedule };

// What a write does between two slices of its wait for room: the worker
// counts the scans generated, so that its count keeps pace while a long
// block waits.
struct BetweenSlices {
    void (*call)(void *context) = nullptr;
    void *context = nullptr;
};

// Writes `count` scans of `data` (k channels, scan by scan) to `task`,
// waiting for room in slices of at most kSliceSeconds until `deadline`
// (monotonic seconds; HUGE_VAL: without limit, 0: no wait at all), and
// stopping early once `stop` is set; `between` runs after each slice that
// ended without room for the rest. `written` gets the scans taken. The
// driver's status: the no-space code when time ran out or a stop came.
int32 writeSliced(const driver::Binding &binding, TaskHandle task, std::int32_t k,
                  const float64 *data, std::int64_t count, double deadline,
                  const std::atomic<bool> &stop, std::int64_t &written,
                  const BetweenSlices &between = {});

// "<operation> (playback)": what names the worker's calls and a playback's
// final status.
struct PlaybackName {
    char text[64];
};
PlaybackName playbackName(const char *operation);

struct Playback {
    Mode mode = Mode::Once;
    const char *operation = "";  // the exported function that began it
    const std::atomic<bool> *stop = nullptr;  // an abort was asked for
    std::atomic<int> *readers = nullptr;      // threads reading the caller's arrays
    BetweenSlices betweenSlices;              // for the worker's writes after the start
    const float64 *channel[kMostChannels] = {};  // a stream's are the writer's
    HeapPtr<Schedule> schedule;  // a schedule's segments, whose arrays it reads
    std::int32_t k = 0;
    std::int64_t nObs = 0;
    float64 rate = 0;
    std::int64_t total = 0;        // scans to generate, or kUntilStopped
    std::int64_t block = 0;        // scans per write
    std::int64_t bufferScans = 0;  // the driver's buffer; a stream's may be 0 until its first write
    std::int64_t next = 0;         // the first scan not yet written
    bool zeroAfter = false;        // the outputs go to 0 V once it has ended
    bool triggered = false;        // its generation waits for a start trigger
    TaskHandle task = nullptr;
    bool taskStarted = false;
    SampleArray scratch;           // one interleaved block

    bool stopped() const { return stop->load(std::memory_order_acquire); }
    bool allocateScratch();

    // The first scan of the signal that holds a value outside [minVolts,
    // maxVolts] (NaN included) on any channel, or -1, in `first`, checked
    // on several threads for a long signal (range_check.h). False, without
    // it, when an abort was asked for.
    bool firstScanOutOfRange(float64 minVolts, float64 maxVolts, std::int64_t &first) const;

    // Interleaves `count` scans from scan `first` of the playback (the
    // signal's scan `first` modulo nObs) into `dest`, in pieces. False when
    // an abort was asked for.
    bool interleave(float64 *dest, std::int64_t first, std::int64_t count) const;
    // Interleaves them into the scratch block and writes them, waiting for room in slices (not at all before the
    // start). False on an error, in `out`, or when an abort was asked for.
    bool write(const driver::Binding &binding, std::int64_t first, std::int64_t count,
               Outcome &out);
    // Interleaves the `count` scans of the schedule's last take into the
    // scratch block and writes them, as write does.
    bool writeTaken(const driver::Binding &binding, std::int64_t nPieces, std::int64_t count,
                    Outcome &out);
    // Writes the `count` scans of the scratch block, scans `first` on of the
    // playback, waiting for room in slices (not at all before the start).
    bool writeScratch(const driver::Binding &binding, std::int64_t first, std::int64_t count,
                      Outcome &out);
    // Writes the `count` scans of `data` (interleaved), as writeScratch does.
    bool writeBlock(const driver::Binding &binding, const float64 *data, std::int64_t first,
                    std::int64_t count, Outcome &out) const;
    // The next block, cut short at scan `upTo`.
    bool writeNextBlock(const driver::Binding &binding, std::int64_t upTo, Outcome &out);
    // Whether scans are still to be written from the caller's arrays (never
    // for a regenerated loop, whose waveform is in the buffer before the
    // start, nor for a stream, whose writers hand them over, nor for a
    // schedule, whose segments the worker takes as they come).
    bool moreToWrite() const;
};

}  // namespace aoquad::player

#endif
