// A schedule's segments: the caller's arrays of those the library may still
// read, queued in order, the place where the library takes its next scans
// from them, and where every segment added began and ended. It has no lock
// of its own: the player's guards it, and the arrays of a segment taken
// into a block are read outside that lock (the segment is released only
// once they have been interleaved).
#ifndef AOQUAD_PLAYER_SCHEDULE_H
#define AOQUAD_PLAYER_SCHEDULE_H

#include "aoquad_types.h"

#include "common/pod_array.h"

#include <cstddef>
#include <cstdint>

namespace aoquad::player {

// The host's segment, as aoquad_outputs_schedule_add hands it over.
struct SegmentArrays {
    const float64 *const *channel;
    std::int32_t nChannels;
    std::int64_t nObs;
    std::int64_t repeats;  // 0: over and over until the next segment or the end
};

// One segment whose arrays the library may still read. Its k channel
// pointers follow it in the same allocation. (Its number is the count of
// segments before it, which the schedule knows.)
struct Segment {
    Segment *next;
    std::int64_t nObs;
    std::int64_t repeats;
    const float64 *const *channel() const
    {
        return reinterpret_cast<const float64 *const *>(this + 1);
    }
};

// Frees a Segment made by makeSegment.
struct FreeSegment {
    void operator()(Segment *segment) const noexcept;
};

// A segment of `arrays`, or null when there is no memory.
Segment *makeSegment(const SegmentArrays &arrays) noexcept;

// `count` consecutive scans of one segment, from scan `from` of its pass
// under way, over as many passes as they run: a part of a block.
struct Piece {
    const Segment *segment;
    std::int64_t from;
    std::int64_t count;
};

// Where a segment began and ended, in scans from the schedule's first: -1
// while the library has not taken its first scan, or (the end) while it is
// not known (a looping segment's comes with the pass after which it gives
// way).
struct SegmentMarks {
    std::int64_t onset = -1;
    std::int64_t end = -1;
};

class Schedule {
public:
    Schedule() = default;
    Schedule(const Schedule &) = delete;
    Schedule &operator=(const Schedule &) = delete;
    ~Schedule();

    // Room for the pieces of a block of `blockScans` scans; false when there
    // is no memory.
    bool reserveBlock(std::int64_t blockScans) noexcept;

    // Appends `segment` (made by makeSegment), which the
    // schedule owns from here on, even when it fails. False when there is no
    // memory for its marks.
    bool append(Segment *segment) noexcept;
    // No more segments will come: a looping last one gives way at the end of
    // its pass under way.
    void end() noexcept { ended_ = true; }
    bool ended() const { return ended_; }

    std::int64_t added() const { return added_; }
    // Segments, from the first, whose arrays the library no longer reads.
    std::int64_t released() const { return released_; }
    // Scans the segments added hold in all (INT64_MAX with a looping one).
    std::int64_t scansAdded() const { return scansAdded_; }
    // Every scan added has been taken, and no more may come until an add.
    bool exhausted() const { return cursor_ == nullptr; }

    // Takes up to `want` scans (at most the block reserved) from where the
    // last take ended into pieces(): those that follow schedule scan `first`.
    // Marks the onset of each segment it reaches and the end of each it
    // leaves; a looping segment gives way at a pass's end once a segment
    // follows it or the schedule was ended. Returns the scans taken (fewer
    // when the segments ran out), and the pieces in `nPieces`.
    std::int64_t take(std::int64_t want, std::int64_t first, std::int64_t &nPieces) noexcept;
    const Piece *pieces() const { return pieces_.begin(); }
    // The segments taken to their end are released: frees them. Call once
    // their pieces have been interleaved.
    void releaseTaken() noexcept;
    // Frees every segment: the library reads none any more.
    void releaseAll() noexcept;

    // The marks of segment `index` (below added()).
    const SegmentMarks &marks(std::int64_t index) const;
    // The segment that holds schedule scan `scan` among those taken, or -1.
    std::int64_t segmentAt(std::int64_t scan) const;

private:
    SegmentMarks &marksOf(std::int64_t index);
    // At a pass boundary of the segment under way: whether it gives way.
    bool passesDone(const Segment &segment) const;
    // Leaves the segment under way at schedule scan `at` while it is done
    // at a pass boundary.
    void leaveFinished(std::int64_t at) noexcept;

    static constexpr std::int64_t kMarksPerChunk = 1024;

    Segment *head_ = nullptr;    // the oldest segment not released
    Segment *tail_ = nullptr;    // the last added
    Segment *cursor_ = nullptr;  // the segment the next take starts in; null: all taken
    std::int64_t pass_ = 0;      // the passes of cursor_ taken whole
    std::int64_t at_ = 0;        // its scans taken in the pass under way
    std::int64_t added_ = 0;
    std::int64_t reached_ = 0;   // segments whose first scan was taken
    std::int64_t left_ = 0;      // segments taken to their end: cursor_'s number
    std::int64_t released_ = 0;
    std::int64_t scansAdded_ = 0;
    bool ended_ = false;
    std::int64_t blockScans_ = 0;  // the most scans a take holds
    PodArray<SegmentMarks *> chunks_;  // kMarksPerChunk marks each, never moved
    PodArray<Piece> pieces_;
};

// Interleaves the `count` scans of `pieces` (k channels) into `dest`, a
// piece of a block of `wholeScans` scans. A whole pass repeated within a
// piece is copied from its first interleaving in `dest`.
void interleavePieces(float64 *dest, const Piece *pieces, std::int64_t nPieces, std::int32_t k,
                      std::int64_t wholeScans);

}  // namespace aoquad::player

#endif
