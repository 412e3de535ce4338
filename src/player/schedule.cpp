/*
 * Queues the caller's segments in a linked list and deals out their scans a block at a time.
 * append adds at the tail, take walks on from cursor_ and describes the next scans as pieces,
 * interleavePieces reads the samples behind those pieces, and releaseTaken then frees the segments
 * between head_ and cursor_. That order matters, since a piece only points at its segment. The
 * marks live in chunks of their own and outlast the segments, so segmentAt can still place a scan
 * whose segment is gone.
 */
#include "schedule.h"

#include "playback.h"

#include "signal/interleave_kernel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace aoquad::player {

void FreeSegment::operator()(Segment *segment) const noexcept { std::free(segment); }

Segment *makeSegment(const SegmentArrays &arrays) noexcept
{
    const std::size_t pointers = static_cast<std::size_t>(arrays.nChannels) * sizeof(float64 *);
    void *memory = std::malloc(sizeof(Segment) + pointers);
    if (memory == nullptr)
        return nullptr;
    Segment *segment = ::new (memory) Segment{nullptr, arrays.nObs, arrays.repeats};
    // Only the channel pointers are copied, so the samples must stay valid until the segment is
    // released.
    std::memcpy(segment + 1, arrays.channel, pointers);
    return segment;
}

Schedule::~Schedule()
{
    releaseAll();
    for (SegmentMarks *chunk : chunks_) std::free(chunk);
}

bool Schedule::reserveBlock(std::int64_t blockScans) noexcept
{
    // One piece per scan is the worst case, reached with segments of one scan played once; take
    // relies on this room when it pushes.
    if (blockScans <= 0 || !pieces_.reserve(static_cast<std::size_t>(blockScans)))
        return false;
    blockScans_ = blockScans;
    return true;
}

bool Schedule::append(Segment *segment) noexcept
{
    // The chunk comes before any change to the queue, so a failure leaves the counts and links as
    // they were.
    if (added_ % kMarksPerChunk == 0) {
        void *memory = std::malloc(kMarksPerChunk * sizeof(SegmentMarks));
        if (memory == nullptr || !chunks_.push(static_cast<SegmentMarks *>(memory))) {
            std::free(memory);
            FreeSegment()(segment);
            return false;
        }
        SegmentMarks *chunk = chunks_[chunks_.size() - 1];
        for (std::int64_t i = 0; i < kMarksPerChunk; ++i) ::new (chunk + i) SegmentMarks();
    }
    ++added_;
    if (tail_ != nullptr)
        tail_->next = segment;
    else
        head_ = segment;
    tail_ = segment;
    // cursor_ can be null while finished segments still await release, so it is set apart from
    // head_.
    if (cursor_ == nullptr) {
        cursor_ = segment;
        pass_ = at_ = 0;
    }
    const std::int64_t scans = segment->repeats == 0 ? INT64_MAX : segment->nObs * segment->repeats;
    scansAdded_ = scans > INT64_MAX - scansAdded_ ? INT64_MAX : scansAdded_ + scans;
    return true;
}

SegmentMarks &Schedule::marksOf(std::int64_t index)
{
    return chunks_[static_cast<std::size_t>(index / kMarksPerChunk)][index % kMarksPerChunk];
}

const SegmentMarks &Schedule::marks(std::int64_t index) const
{
    return chunks_[static_cast<std::size_t>(index / kMarksPerChunk)][index % kMarksPerChunk];
}

bool Schedule::passesDone(const Segment &segment) const
{
    if (segment.repeats > 0)
        return pass_ >= segment.repeats;
    // A looping segment plays one pass at the least.
    return pass_ > 0 && (segment.next != nullptr || ended_);
}

void Schedule::leaveFinished(std::int64_t at) noexcept
{
    while (cursor_ != nullptr && at_ == 0 && passesDone(*cursor_)) {
        marksOf(left_).end = at;
        ++left_;
        cursor_ = cursor_->next;
        pass_ = 0;
    }
}

std::int64_t Schedule::take(std::int64_t want, std::int64_t first, std::int64_t &nPieces) noexcept
{
    pieces_.clear();
    want = std::min(want, blockScans_);
    std::int64_t taken = 0;
    // A looping segment may have ended its pass with the last take and gained a successor, or the
    // schedule its end, since then; it gives way here, before another pass starts.
    leaveFinished(first);
    while (taken < want && cursor_ != nullptr) {
        const Segment &segment = *cursor_;
        if (at_ == 0 && pass_ == 0) {
            marksOf(left_).onset = first + taken;
            ++reached_;
        }
        // With 4 scans played twice, then a segment of 5, a take of 10 gives a piece of 8 and one
        // of 2; the second onset is first + 8, and at_ stays at 2 for the next take.
        const std::int64_t n = std::min(want - taken, segment.nObs - at_);
        // A pass that follows one of the same segment carries on its piece.
        if (!pieces_.empty() && pieces_[pieces_.size() - 1].segment == &segment)
            pieces_[pieces_.size() - 1].count += n;
        else
            pieces_.push(Piece{&segment, at_, n});
        taken += n;
        at_ += n;
        if (at_ == segment.nObs) {
            at_ = 0;
            ++pass_;
        }
        leaveFinished(first + taken);
    }
    nPieces = static_cast<std::int64_t>(pieces_.size());
    return taken;
}

void Schedule::releaseTaken() noexcept
{
    while (head_ != nullptr && head_ != cursor_) {
        Segment *done = head_;
        head_ = done->next;
        // append would otherwise link the next segment to freed memory.
        if (done == tail_)
            tail_ = nullptr;
        FreeSegment()(done);
    }
    released_ = left_;
}

void Schedule::releaseAll() noexcept
{
    while (head_ != nullptr) {
        Segment *done = head_;
        head_ = done->next;
        FreeSegment()(done);
    }
    tail_ = cursor_ = nullptr;
    released_ = added_;
}

std::int64_t Schedule::segmentAt(std::int64_t scan) const
{
    // The segments reached are a prefix, their onsets rising.
    std::int64_t low = 0, high = reached_;
    // Finds the first onset after the scan; the segment before it is the candidate. With onsets 0
    // and 8, scan 7 ends at low = 1, so segment 0.
    while (low < high) {
        const std::int64_t mid = low + (high - low) / 2;
        if (marks(mid).onset <= scan)
            low = mid + 1;
        else
            high = mid;
    }
    if (low == 0 || scan < 0)
        return -1;
    const SegmentMarks &m = marks(low - 1);
    return m.end < 0 || scan < m.end ? low - 1 : -1;
}

void interleavePieces(float64 *dest, const Piece *pieces, std::int64_t nPieces, std::int32_t k,
                      std::int64_t wholeScans)
{
    const std::size_t channels = static_cast<std::size_t>(k);
    float64 *out = dest;
    for (std::int64_t p = 0; p < nPieces; ++p) {
        const Piece &piece = pieces[p];
        const Segment &segment = *piece.segment;
        const float64 *const *channel = segment.channel();
        const float64 *wholePass = nullptr;  // a whole pass of it interleaved in this piece
        std::int64_t at = piece.from;
        // With passes of 4 scans, a piece of 10 from scan 2 interleaves 2 scans, then a whole pass
        // of 4, and copies the last 4 from that pass.
        for (std::int64_t done = 0; done < piece.count;) {
            const std::int64_t n = std::min(piece.count - done, segment.nObs - at);
            const std::size_t samples = static_cast<std::size_t>(n) * channels;
            if (at == 0 && n == segment.nObs && wholePass != nullptr) {
                std::memcpy(out, wholePass, samples * sizeof(float64));
            } else {
                const float64 *from[kMostChannels];
                for (std::size_t c = 0; c < channels; ++c) from[c] = channel[c] + at;
                signal::interleaveNPiece(out, from, channels, static_cast<std::size_t>(n),
                                         static_cast<std::size_t>(wholeScans));
                if (at == 0 && n == segment.nObs)
                    wholePass = out;
            }
            out += samples;
            done += n;
            at = 0;
        }
    }
}

}  // namespace aoquad::player
