// Interleave kernels: dest[k*i + c] = ch[c][i], for four channels (the
// console's layout and the host interface's most common case) and for any
// count k.
//
// Samples travel as 8-byte integers (memcpy or SSE2 integer moves), never as
// doubles: an x87 load/store on 32-bit x86 would quiet a signalling NaN.
// Header-only so that the tests and benchmarks can reach both kernels
// without the library exporting them.
#ifndef AOQUAD_SIGNAL_INTERLEAVE_KERNEL_H
#define AOQUAD_SIGNAL_INTERLEAVE_KERNEL_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define AOQUAD_HAVE_STREAMING_STORES 1
#else
#define AOQUAD_HAVE_STREAMING_STORES 0
#endif

namespace aoquad::signal {

struct Channels4 {
    const double *ch[4];
};

inline void copySample(double *dest, const double *src)
{
    std::memcpy(dest, src, sizeof(double));
}

// Output positions [kBegin, kEnd) of the interleaved buffer, one at a time.
inline void interleaveRange(double *dest, const Channels4 &in, std::size_t kBegin, std::size_t kEnd)
{
    for (std::size_t k = kBegin; k < kEnd; ++k) copySample(dest + k, in.ch[k % 4] + k / 4);
}

// The reference loop, in ascending scan order.
inline void interleave4Plain(double *dest, const Channels4 &in, std::size_t nScan)
{
    for (std::size_t i = 0; i < nScan; ++i) {
        for (std::size_t c = 0; c < 4; ++c) copySample(dest + 4 * i + c, in.ch[c] + i);
    }
}

// Above this output size the buffer cannot stay in cache anyway, and plain
// stores would first read every destination line: non-temporal stores skip
// that read. Below it the plain loop is faster, as the output stays cached
// for the caller (the players list it and hand it to the driver).
constexpr std::size_t kStreamingThresholdBytes = std::size_t(8) << 20;

#if AOQUAD_HAVE_STREAMING_STORES

inline __m128i loadPair(const double *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

inline void streamPair(double *p, __m128i v)
{
    _mm_stream_si128(reinterpret_cast<__m128i *>(p), v);
}

// Same result as interleave4Plain, written with 16-byte non-temporal stores
// in whole 64-byte lines: the samples before the destination's first line
// boundary are stored one at a time, and every line after it is written by
// one iteration. Non-temporal stores that straddle lines leave partial lines
// in the write-combining buffers, which some processors flush at half speed.
// The destination needs only 8-byte alignment; one that is not even that (a
// double in a packed i386 struct) takes the plain loop.
inline void interleave4Streaming(double *dest, const Channels4 &in, std::size_t nScan)
{
    constexpr std::size_t kLine = 64;
    const std::size_t nOut = 4 * nScan;
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(dest) % kLine;
    if (offset % sizeof(double) != 0) {
        interleave4Plain(dest, in, nScan);
        return;
    }
    const std::size_t head = ((kLine - offset) % kLine) / sizeof(double);  // 0 to 7 samples
    if (nOut < head + 8) {
        interleave4Plain(dest, in, nScan);
        return;
    }
    // From output position `head` on, the stream is an aligned interleave of
    // four rotated channels: position head + 4*i + j is v[j][i].
    const double *v[4];
    for (std::size_t j = 0; j < 4; ++j) v[j] = in.ch[(head + j) % 4] + (head + j) / 4;
    const std::size_t nLines = (nOut - head) / 8;  // 8 samples, 2 rotated scans each
    interleaveRange(dest, in, 0, head);
    double *o = dest + head;
    for (std::size_t i = 0; i < 2 * nLines; i += 2, o += 8) {
        const __m128i v0 = loadPair(v[0] + i), v1 = loadPair(v[1] + i);
        const __m128i v2 = loadPair(v[2] + i), v3 = loadPair(v[3] + i);
        streamPair(o + 0, _mm_unpacklo_epi64(v0, v1));
        streamPair(o + 2, _mm_unpacklo_epi64(v2, v3));
        streamPair(o + 4, _mm_unpackhi_epi64(v0, v1));
        streamPair(o + 6, _mm_unpackhi_epi64(v2, v3));
    }
    // Non-temporal stores are weakly ordered: fence them before the caller
    // (or another thread it signals) reads the buffer.
    _mm_sfence();
    interleaveRange(dest, in, head + 8 * nLines, nOut);
}

// Same result as interleave4Plain, for an output that stays in the cache:
// two scans of the four channels at a time, in 16-byte loads and stores.
inline void interleave4Pairs(double *dest, const Channels4 &in, std::size_t nScan)
{
    std::size_t i = 0;
    for (; i + 2 <= nScan; i += 2) {
        const __m128i v0 = loadPair(in.ch[0] + i), v1 = loadPair(in.ch[1] + i);
        const __m128i v2 = loadPair(in.ch[2] + i), v3 = loadPair(in.ch[3] + i);
        __m128i *o = reinterpret_cast<__m128i *>(dest + 4 * i);
        _mm_storeu_si128(o, _mm_unpacklo_epi64(v0, v1));
        _mm_storeu_si128(o + 1, _mm_unpacklo_epi64(v2, v3));
        _mm_storeu_si128(o + 2, _mm_unpackhi_epi64(v0, v1));
        _mm_storeu_si128(o + 3, _mm_unpackhi_epi64(v2, v3));
    }
    interleaveRange(dest, in, 4 * i, 4 * nScan);
}

#endif  // AOQUAD_HAVE_STREAMING_STORES

// The kernel the library uses for nScan scans that are a piece of an
// interleaved buffer of `wholeScans`: whether the stores go past the cache
// is decided by the whole buffer, not by its pieces.
inline void interleave4Piece(double *dest, const Channels4 &in, std::size_t nScan,
                             std::size_t wholeScans)
{
#if AOQUAD_HAVE_STREAMING_STORES
    if (wholeScans > kStreamingThresholdBytes / (4 * sizeof(double))) {
        interleave4Streaming(dest, in, nScan);
        return;
    }
    interleave4Pairs(dest, in, nScan);
    return;
#else
    (void)wholeScans;
#endif
    interleave4Plain(dest, in, nScan);
}

// The kernel the library uses for a buffer of nScan scans.
inline void interleave4(double *dest, const Channels4 &in, std::size_t nScan)
{
    interleave4Piece(dest, in, nScan, nScan);
}

// --- Any channel count. ---------------------------------------------------

// The reference loop for k channels, in ascending scan order.
inline void interleaveNPlain(double *dest, const double *const *ch, std::size_t k,
                             std::size_t nScan)
{
    for (std::size_t i = 0; i < nScan; ++i) {
        for (std::size_t c = 0; c < k; ++c) copySample(dest + k * i + c, ch[c] + i);
    }
}

// Output positions [pBegin, pEnd) of the interleaved buffer of k channels,
// one at a time.
inline void interleaveNRange(double *dest, const double *const *ch, std::size_t k,
                             std::size_t pBegin, std::size_t pEnd)
{
    for (std::size_t p = pBegin; p < pEnd; ++p) copySample(dest + p, ch[p % k] + p / k);
}

// The most channels the tiled and streaming kernels take (the most the
// library opens); more take the plain loop.
constexpr std::size_t kMostChannels = 256;

#if AOQUAD_HAVE_STREAMING_STORES

// Scans [i0, i0 + rows) of k channels (rows even), interleaved into `tile`:
// each channel's piece is read in one sequential run, two channels at a time.
inline void fillTile(double *tile, const double *const *ch, std::size_t k, std::size_t i0,
                     std::size_t rows)
{
    std::size_t c = 0;
    for (; c + 2 <= k; c += 2) {
        const double *a = ch[c] + i0, *b = ch[c + 1] + i0;
        for (std::size_t i = 0; i < rows; i += 2) {
            const __m128i va = loadPair(a + i), vb = loadPair(b + i);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(tile + i * k + c),
                             _mm_unpacklo_epi64(va, vb));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(tile + (i + 1) * k + c),
                             _mm_unpackhi_epi64(va, vb));
        }
    }
    for (; c < k; ++c)
        for (std::size_t i = 0; i < rows; ++i) copySample(tile + i * k + c, ch[c] + i0 + i);
}

// Same result as interleaveNPlain, for an output that stays in the cache,
// through a tile of 2 KiB that stays in the first-level cache: each
// channel's piece of the tile is read in one sequential run (the caller's
// arrays often start at the same offset in a page, so that reading many of
// them in turn, a few bytes each, would evict their lines from the cache
// before they are used up), interleaved into the tile, and the tile is
// copied out in one contiguous run.
inline void interleaveTiled(double *dest, const double *const *ch, std::size_t k,
                            std::size_t nScan)
{
    constexpr std::size_t kTileSamples = 256;  // 2 KiB, the fastest measured
    if (k > kMostChannels) {
        interleaveNPlain(dest, ch, k, nScan);
        return;
    }
    // Two scans at the least, of up to kMostChannels channels.
    alignas(64) double tile[2 * kMostChannels];
    std::size_t rows = kTileSamples / k;
    rows = rows < 2 ? 2 : rows & ~std::size_t(1);
    std::size_t i0 = 0;
    for (; i0 + rows <= nScan; i0 += rows) {
        fillTile(tile, ch, k, i0, rows);
        std::memcpy(dest + i0 * k, tile, rows * k * sizeof(double));
    }
    for (; i0 < nScan; ++i0)
        for (std::size_t c = 0; c < k; ++c) copySample(dest + k * i0 + c, ch[c] + i0);
}

// Past the cache, the output goes out with 16-byte non-temporal stores,
// aligned to its 64-byte lines: the samples before the destination's first
// line boundary (`head`) are stored one at a time, and from there on the
// output is the interleave of k rotated channels,
// v[j] = ch[(head + j) % k] + (head + j) / k, of `rows` whole scans.
struct RotatedChannels {
    std::size_t head = 0;
    std::size_t rows = 0;
    const double *v[kMostChannels];
};

inline void rotateChannels(RotatedChannels &r, const double *dest, const double *const *ch,
                           std::size_t k, std::size_t nScan)
{
    constexpr std::size_t kLine = 64;
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(dest) % kLine;
    r.head = ((kLine - offset) % kLine) / sizeof(double);  // 0 to 7 samples
    const std::size_t nOut = k * nScan;
    r.rows = nOut < r.head ? 0 : (nOut - r.head) / k;
    if (r.rows == 0)
        return;  // v[j] could point past the end of a channel
    for (std::size_t j = 0; j < k; ++j) r.v[j] = ch[(r.head + j) % k] + (r.head + j) / k;
}

// The output lines of more than eight channels come from many streams
// read at once, more than the processor's prefetchers follow: read on
// demand, sixteen channels ran at two thirds of memcpy's speed. So the
// kernel for them goes in blocks of kStreamingBlockScans rotated scans, and
// while one block is interleaved, the next block's lines are prefetched,
// one channel after the other, a few at a time, spread over the block.
constexpr std::size_t kStreamingBlockScans = 512;  // 4 KiB of each channel, the fastest measured

class NextBlockPrefetch {
public:
    NextBlockPrefetch(const RotatedChannels &r, std::size_t k) : v_(r.v), k_(k) {}

    // Every line of the block [at, at + kStreamingBlockScans), or none.
    void begin(std::size_t at, bool whole)
    {
        at_ = at;
        channel_ = whole ? 0 : k_;
        line_ = 0;
    }

    // The next `count` lines of the block, as far as it goes. Each line is
    // named by a group of eight samples, from the block's first; a line
    // that the last group leaves out holds the next block's first samples,
    // and goes with it.
    void step(std::size_t count)
    {
        for (; count > 0 && channel_ < k_; --count) {
            const char *p = reinterpret_cast<const char *>(v_[channel_] + at_ + 8 * line_);
#if defined(AOQUAD_CHECK_PREFETCHES)
            // The kernel's tests read each byte prefetched, so that the
            // address sanitizer sees a prefetch outside the arrays.
            (void)*static_cast<const volatile char *>(p);
#endif
            _mm_prefetch(p, _MM_HINT_T0);
            if (++line_ == kLinesPerChannel) {
                line_ = 0;
                ++channel_;
            }
        }
    }

    // Lines per step for a block of `steps` steps.
    std::size_t perStep(std::size_t steps) const { return (lines() + steps - 1) / steps; }

    std::size_t lines() const { return k_ * kLinesPerChannel; }

private:
    static constexpr std::size_t kLinesPerChannel = kStreamingBlockScans / 8;
    const double *const *v_;
    std::size_t k_;
    std::size_t at_ = 0, channel_ = 0, line_ = 0;
};

// Two samples from anywhere, as one 16-byte pair.
inline __m128i loadTwo(const double *a, const double *b)
{
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(a)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i *>(b)));
}

// The rotated scans of more than eight channels, one line of the output at
// a time. Every group of m = 8 / gcd(k, 8) scans is a whole number of
// lines, and the line at a given place in a group always holds the same
// eight (channel, scan) samples of it: the kernel writes that line of every
// group of a block, then the next place's. So it reads at most eight
// channels at once: more, when the arrays start at the same offset in a
// page (as separate allocations do), would have more lines in one set of
// the first-level cache than it has ways, and evict each other before
// their lines were used up (sixteen at once, line by line, took 1.3 to 1.5
// times the time of eight at a time). Returns the scans done.
inline std::size_t interleaveLinesStreaming(double *out, const RotatedChannels &r,
                                            std::size_t k)
{
    constexpr std::size_t kBlock = kStreamingBlockScans;
    std::size_t m = 8;  // scans per group, a power of two that divides kBlock
    for (std::size_t t = k; m > 1 && t % 2 == 0; t /= 2) m /= 2;
    const std::size_t group = m * k;      // samples per group
    const std::size_t places = group / 8;  // lines per group
    const std::size_t rows = r.rows / m * m;
    NextBlockPrefetch prefetch(r, k);
    const std::size_t perLine = prefetch.perStep(kBlock / m * places);
    if (kBlock <= rows) {
        prefetch.begin(0, true);
        prefetch.step(prefetch.lines());
    }
    for (std::size_t b0 = 0; b0 < rows; b0 += kBlock) {
        const std::size_t b1 = b0 + kBlock < rows ? b0 + kBlock : rows;
        prefetch.begin(b1, b1 + kBlock <= rows);
        for (std::size_t place = 0; place < places; ++place) {
            const double *from[8];  // sample q of the line, in the group's first scan
            for (std::size_t q = 0; q < 8; ++q) {
                const std::size_t p = 8 * place + q;
                from[q] = r.v[p % k] + p / k;
            }
            double *o = out + b0 * k + 8 * place;
            for (std::size_t i = b0; i < b1; i += m, o += group) {
                prefetch.step(perLine);
                streamPair(o, loadTwo(from[0] + i, from[1] + i));
                streamPair(o + 2, loadTwo(from[2] + i, from[3] + i));
                streamPair(o + 4, loadTwo(from[4] + i, from[5] + i));
                streamPair(o + 6, loadTwo(from[6] + i, from[7] + i));
            }
        }
    }
    return rows;
}

// The rotated scans of up to eight channels, through a tile of at most
// 2 KiB in the first-level cache, as interleaveTiled does, streamed out in
// one contiguous run (the processor's prefetchers follow that many streams
// on their own: prefetching made them slower). Returns the scans done.
inline std::size_t interleaveTiledStreaming(double *out, const RotatedChannels &r,
                                            std::size_t k)
{
    constexpr std::size_t kTileSamples = 256;
    // An even number of scans, so that every tile starts on a 16-byte
    // boundary.
    const std::size_t rows = kTileSamples / k & ~std::size_t(1);
    alignas(64) double tile[kTileSamples];
    std::size_t i0 = 0;
    for (; i0 + rows <= r.rows; i0 += rows) {
        fillTile(tile, r.v, k, i0, rows);
        double *o = out + i0 * k;
        for (std::size_t j = 0; j < rows * k; j += 2) streamPair(o + j, loadPair(tile + j));
    }
    return i0;
}

// Same result as interleaveNPlain, for an output past the cache, at the
// speed of memory for any count k (2 to kMostChannels). The destination
// needs only 8-byte alignment; one that is not even that takes the plain
// loop.
inline void interleaveNStreaming(double *dest, const double *const *ch, std::size_t k,
                                 std::size_t nScan)
{
    if (k < 2 || k > kMostChannels ||
        reinterpret_cast<std::uintptr_t>(dest) % sizeof(double) != 0) {
        interleaveNPlain(dest, ch, k, nScan);
        return;
    }
    RotatedChannels r;
    rotateChannels(r, dest, ch, k, nScan);
    if (r.rows < 2) {
        interleaveNPlain(dest, ch, k, nScan);
        return;
    }
    interleaveNRange(dest, ch, k, 0, r.head);
    const std::size_t done = k > 8 ? interleaveLinesStreaming(dest + r.head, r, k)
                                   : interleaveTiledStreaming(dest + r.head, r, k);
    // Non-temporal stores are weakly ordered: fence them before the caller
    // (or another thread it signals) reads the buffer.
    _mm_sfence();
    interleaveNRange(dest, ch, k, r.head + k * done, k * nScan);
}

#endif  // AOQUAD_HAVE_STREAMING_STORES

// The kernel the library uses for nScan scans of k channels that are a
// piece of an interleaved buffer of `wholeScans`: one channel is a copy,
// four take the four-channel kernel, any other count the streaming kernels
// past the cache (decided by the whole buffer, as for four) and the tiles
// below it.
inline void interleaveNPiece(double *dest, const double *const *ch, std::size_t k,
                             std::size_t nScan, std::size_t wholeScans)
{
    if (nScan == 0)
        return;  // the arrays may be null then
    if (k == 1) {
        std::memcpy(dest, ch[0], nScan * sizeof(double));
        return;
    }
    if (k == 4) {
        const Channels4 four{{ch[0], ch[1], ch[2], ch[3]}};
        interleave4Piece(dest, four, nScan, wholeScans);
        return;
    }
#if AOQUAD_HAVE_STREAMING_STORES
    if (wholeScans > kStreamingThresholdBytes / (k * sizeof(double)))
        interleaveNStreaming(dest, ch, k, nScan);
    else
        interleaveTiled(dest, ch, k, nScan);
#else
    (void)wholeScans;
    interleaveNPlain(dest, ch, k, nScan);
#endif
}

// The kernel the library uses for a buffer of nScan scans of k channels.
inline void interleaveN(double *dest, const double *const *ch, std::size_t k, std::size_t nScan)
{
    interleaveNPiece(dest, ch, k, nScan, nScan);
}

}  // namespace aoquad::signal

#endif  // AOQUAD_SIGNAL_INTERLEAVE_KERNEL_H
