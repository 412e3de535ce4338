// What one playback of the streaming player works from: its task, where it
// is in the signal, and the one interleaved block that goes to the driver.
// Private to the player's sources.
#ifndef AOQUAD_HOST_STREAM_PLAN_H
#define AOQUAD_HOST_STREAM_PLAN_H

#include "stream_player.h"

#include "common/sample_array.h"

#include <atomic>
#include <cstdint>

namespace aoquad::host {

inline constexpr int kChannels = 4;
inline constexpr std::int64_t kBytesPerScan = kChannels * sizeof(float64);
// Scans in a playback that runs until it is stopped.
inline constexpr std::int64_t kUntilStopped = INT64_MAX;
// The driver's buffer holds at least this long, in whole blocks, so that a
// writer of short blocks may be late by a good part of it without the
// generation running dry; but no more scans than this for it.
inline constexpr double kBufferFloorSeconds = 0.5;
inline constexpr std::int64_t kBufferFloorScansAtMost = std::int64_t(1) << 22;
// Work on the signal is done in pieces of this many scans, between which an
// abort is heard.
inline constexpr std::int64_t kPieceScans = std::int64_t(1) << 20;

// A wait longer than this waits without limit (the driver refuses a
// timeout it cannot keep).
inline constexpr double kForeverSeconds = 1e9;

// The buffer's floor at `rate`, in scans (at least 2).
std::int64_t bufferFloorScans(double rate);

inline constexpr char kReadingGenerated[] =
    "Reading how many scans were generated (DAQmxGetWriteTotalSampPerChanGenerated)";

// The first of the `count` scans from scan `from` of the four channels that
// holds a value outside [minVolts, maxVolts] (NaN included) on any of them,
// or -1.
std::int64_t firstOutOfRange(const float64 *const channel[kChannels], std::int64_t from,
                             std::int64_t count, float64 minVolts, float64 maxVolts);

// The driver's count of scans per channel that `task` generated, into
// `generated` when the driver gives it (left as it was when not).
int32 readGenerated(const driver::Binding &binding, TaskHandle task, std::int64_t &generated);
// As readGenerated, the failure to read recorded in `out`.
void readGenerated(const driver::Binding &binding, TaskHandle task, std::int64_t &generated,
                   Outcome &out);

// "The stream stopped after ...: <what failed>", named by the operation
// whose driver call failed.
Outcome stoppedStream(const Outcome &cause, const char *operation, std::int64_t generated,
                      std::int64_t written);

struct StreamPlayer::Plan {
    enum class Kind { Once, RegeneratedLoop, StreamedLoop, Stream };

    Kind kind = Kind::Once;
    Signal signal{};              // a stream's has no arrays
    const char *operation = "";   // the exported function that began it
    const std::atomic<bool> *stop = nullptr;  // an abort was asked for
    TaskHandle task = nullptr;
    bool taskStarted = false;
    std::int64_t total = 0;        // scans to generate, or kUntilStopped
    std::int64_t block = 0;        // scans per write
    std::int64_t bufferScans = 0;  // the driver's buffer; a stream's may be 0 until its first write
    std::int64_t next = 0;         // the first scan not yet written
    SampleArray scratch;           // one interleaved block

    bool stopped() const { return stop->load(std::memory_order_acquire); }
    bool allocateScratch();

    // The first scan of the signal that holds a value outside [minVolts,
    // maxVolts] (NaN included) on any channel, or -1, in `first`. False,
    // without it, when an abort was asked for.
    bool firstScanOutOfRange(float64 minVolts, float64 maxVolts, std::int64_t &first) const;

    // Interleaves `count` scans from scan `first` of the playback (the
    // signal's scan `first` modulo nObs) into the scratch block, in pieces,
    // and writes them, waiting as long as it takes for space in the buffer.
    // False on an error, in `out`, or when an abort was asked for.
    bool write(const driver::Binding &binding, std::int64_t first, std::int64_t count,
               Outcome &out);
    // The next block, cut short at scan `upTo`.
    bool writeNextBlock(const driver::Binding &binding, std::int64_t upTo, Outcome &out);
    // Whether scans are still to be written from the caller's arrays (never
    // for a regenerated loop, whose waveform is in the buffer before the
    // start, nor for a stream, whose writer hands them over).
    bool moreToWrite() const;
};

}  // namespace aoquad::host

#endif
