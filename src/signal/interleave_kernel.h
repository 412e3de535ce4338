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

#if AOQUAD_HAVE_STREAMING_STORES

// Same result as interleaveNPlain, through a tile of 2 KiB that
// stays in the first-level cache: each channel's piece of the tile is read
// in one sequential run (the caller's arrays often start at the same offset
// in a page, so that reading many of them in turn, a few bytes each, would
// evict their lines from the cache before they are used up), interleaved
// into the tile, and the tile goes out in one contiguous run, with
// non-temporal stores when `kStreaming` (the destination then 16-byte
// aligned).
template <bool kStreaming>
inline void interleaveTiled(double *dest, const double *const *ch, std::size_t k,
                            std::size_t nScan)
{
    constexpr std::size_t kTileSamples = 256;  // 2 KiB, the fastest measured
    constexpr std::size_t kMostChannels = 256;
    // Two scans at the least, of up to kMostChannels channels.
    alignas(64) double tile[2 * kMostChannels];
    std::size_t rows = kTileSamples / k;
    rows = rows < 2 ? 2 : rows & ~std::size_t(1);
    std::size_t i0 = 0;
    for (; i0 + rows <= nScan; i0 += rows) {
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
        double *out = dest + i0 * k;
        const std::size_t n = rows * k;
        if (kStreaming) {
            for (std::size_t j = 0; j < n; j += 2) streamPair(out + j, loadPair(tile + j));
        } else {
            std::memcpy(out, tile, n * sizeof(double));
        }
    }
    if (kStreaming)
        _mm_sfence();
    for (; i0 < nScan; ++i0)
        for (std::size_t c = 0; c < k; ++c) copySample(dest + k * i0 + c, ch[c] + i0);
}

#endif  // AOQUAD_HAVE_STREAMING_STORES

// The kernel the library uses for nScan scans of k channels that are a
// piece of an interleaved buffer of `wholeScans`: one channel is a copy,
// four take the four-channel kernel, any other count the tiles above
// (non-temporal past the cache, as for four).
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
    // Non-temporal 16-byte stores need the destination 16-byte aligned; a
    // tile of an odd count is an odd number of samples, so that its stores
    // would not stay aligned: those take plain ones.
    const bool aligned = reinterpret_cast<std::uintptr_t>(dest) % 16 == 0 && k % 2 == 0;
    if (aligned && wholeScans > kStreamingThresholdBytes / (k * sizeof(double)))
        interleaveTiled<true>(dest, ch, k, nScan);
    else
        interleaveTiled<false>(dest, ch, k, nScan);
    return;
#else
    (void)wholeScans;
#endif
    interleaveNPlain(dest, ch, k, nScan);
}

// The kernel the library uses for a buffer of nScan scans of k channels.
inline void interleaveN(double *dest, const double *const *ch, std::size_t k, std::size_t nScan)
{
    interleaveNPiece(dest, ch, k, nScan, nScan);
}

}  // namespace aoquad::signal

#endif  // AOQUAD_SIGNAL_INTERLEAVE_KERNEL_H
