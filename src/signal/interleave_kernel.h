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

// Same result as interleave4Plain, written with 16-byte non-temporal stores.
// The destination needs only 8-byte alignment: when it sits 8 bytes off a
// 16-byte boundary the first sample is stored alone and every pair after it
// straddles two scans. A destination that is not even 8-byte aligned (a
// double in a packed i386 struct) takes the plain loop.
inline void interleave4Streaming(double *dest, const Channels4 &in, std::size_t nScan)
{
    const double *c0 = in.ch[0], *c1 = in.ch[1], *c2 = in.ch[2], *c3 = in.ch[3];
    const std::size_t nOut = 4 * nScan;
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(dest) % 16;
    std::size_t i = 0;      // scans consumed by the vector loop
    std::size_t kDone = 0;  // output positions written so far
    if (offset % 8 != 0) {
        interleave4Plain(dest, in, nScan);
        return;
    }
    if (offset == 0) {
        for (; i + 2 <= nScan; i += 2) {
            const __m128i v0 = loadPair(c0 + i), v1 = loadPair(c1 + i);
            const __m128i v2 = loadPair(c2 + i), v3 = loadPair(c3 + i);
            double *o = dest + 4 * i;
            streamPair(o + 0, _mm_unpacklo_epi64(v0, v1));
            streamPair(o + 2, _mm_unpacklo_epi64(v2, v3));
            streamPair(o + 4, _mm_unpackhi_epi64(v0, v1));
            streamPair(o + 6, _mm_unpackhi_epi64(v2, v3));
        }
        kDone = 4 * i;
    } else if (nOut > 0) {
        copySample(dest, c0);
        // Pairs from position 4*i+1: (c1,c2)[i], (c3[i], c0[i+1]), and again for
        // scan i+1, which reads c0[i+2]: hence i + 3 <= nScan.
        for (; i + 3 <= nScan; i += 2) {
            const __m128i v1 = loadPair(c1 + i), v2 = loadPair(c2 + i);
            const __m128i v3 = loadPair(c3 + i), v0 = loadPair(c0 + i + 1);
            double *o = dest + 4 * i + 1;
            streamPair(o + 0, _mm_unpacklo_epi64(v1, v2));
            streamPair(o + 2, _mm_unpacklo_epi64(v3, v0));
            streamPair(o + 4, _mm_unpackhi_epi64(v1, v2));
            streamPair(o + 6, _mm_unpackhi_epi64(v3, v0));
        }
        kDone = 4 * i + 1;
    }
    // Non-temporal stores are weakly ordered: fence them before the caller
    // (or another thread it signals) reads the buffer.
    _mm_sfence();
    interleaveRange(dest, in, kDone, nOut);
}

#endif  // AOQUAD_HAVE_STREAMING_STORES

// The kernel the library uses for nScan scans.
inline void interleave4(double *dest, const Channels4 &in, std::size_t nScan)
{
#if AOQUAD_HAVE_STREAMING_STORES
    if (nScan > kStreamingThresholdBytes / (4 * sizeof(double))) {
        interleave4Streaming(dest, in, nScan);
        return;
    }
#endif
    interleave4Plain(dest, in, nScan);
}

}  // namespace aoquad::signal

#endif  // AOQUAD_SIGNAL_INTERLEAVE_KERNEL_H
