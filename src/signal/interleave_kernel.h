// Four-channel interleave kernels: dest[4*i + c] = ch[c][i].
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

}  // namespace aoquad::signal

#endif  // AOQUAD_SIGNAL_INTERLEAVE_KERNEL_H
