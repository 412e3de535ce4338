#include "sample_copy.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#include <immintrin.h>
#endif

namespace daqmxsim {
namespace {

bool in_range(double v, const Channel &c) { return v >= c.min && v <= c.max; }  // false for NaN

bool same_ranges(const std::vector<Channel> &channels)
{
    for (const Channel &c : channels)
        if (c.min != channels.front().min || c.max != channels.front().max)
            return false;
    return true;
}

// Index in the caller's array of value `c` of scan `scan`.
std::uint64_t index_of(const WriteArray &array, std::uint64_t scan, std::uint64_t c, std::uint64_t nch)
{
    return array.by_scan ? scan * nch + c : c * array.scans + scan;
}

#if defined(__SSE2__)
// Copies 8 values at a time, aligned or not, streaming or not, and folds
// their range checks into `all`.
template <bool kStream>
std::uint64_t copy_blocks(double *dst, const double *src, std::uint64_t n, __m128d low, __m128d high,
                          __m128d &all)
{
    std::uint64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128d a = _mm_loadu_pd(src + i), b = _mm_loadu_pd(src + i + 2);
        const __m128d c = _mm_loadu_pd(src + i + 4), d = _mm_loadu_pd(src + i + 6);
        if (kStream) {
            _mm_stream_pd(dst + i, a);
            _mm_stream_pd(dst + i + 2, b);
            _mm_stream_pd(dst + i + 4, c);
            _mm_stream_pd(dst + i + 6, d);
        } else {
            _mm_storeu_pd(dst + i, a);
            _mm_storeu_pd(dst + i + 2, b);
            _mm_storeu_pd(dst + i + 4, c);
            _mm_storeu_pd(dst + i + 6, d);
        }
        const __m128d ab = _mm_and_pd(_mm_and_pd(_mm_cmpge_pd(a, low), _mm_cmple_pd(a, high)),
                                      _mm_and_pd(_mm_cmpge_pd(b, low), _mm_cmple_pd(b, high)));
        const __m128d cd = _mm_and_pd(_mm_and_pd(_mm_cmpge_pd(c, low), _mm_cmple_pd(c, high)),
                                      _mm_and_pd(_mm_cmpge_pd(d, low), _mm_cmple_pd(d, high)));
        all = _mm_and_pd(all, _mm_and_pd(ab, cd));
    }
    return i;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define DAQMXSIM_HAVE_AVX2_COPY 1
// The same, four values to a register, on processors that have AVX2.
__attribute__((target("avx2"))) bool copy_in_range_avx2(double *dst, const double *src, std::uint64_t n,
                                                        double lo, double hi, bool stream)
{
    const __m256d low = _mm256_set1_pd(lo);
    const __m256d high = _mm256_set1_pd(hi);
    __m256d all = _mm256_castsi256_pd(_mm256_set1_epi32(-1));
    bool inside = true;
    std::uint64_t i = 0;
    // Streaming stores want 32-byte alignment: the first values one by one.
    for (; stream && i < n && reinterpret_cast<std::uintptr_t>(dst + i) % 32 != 0; ++i) {
        dst[i] = src[i];
        inside &= src[i] >= lo && src[i] <= hi;
    }
    for (; i + 8 <= n; i += 8) {
        const __m256d a = _mm256_loadu_pd(src + i), b = _mm256_loadu_pd(src + i + 4);
        if (stream) {
            _mm256_stream_pd(dst + i, a);
            _mm256_stream_pd(dst + i + 4, b);
        } else {
            _mm256_storeu_pd(dst + i, a);
            _mm256_storeu_pd(dst + i + 4, b);
        }
        all = _mm256_and_pd(all, _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(a, low, _CMP_GE_OQ),
                                                              _mm256_cmp_pd(a, high, _CMP_LE_OQ)),
                                                _mm256_and_pd(_mm256_cmp_pd(b, low, _CMP_GE_OQ),
                                                              _mm256_cmp_pd(b, high, _CMP_LE_OQ))));
    }
    if (stream)
        _mm_sfence();
    inside &= _mm256_movemask_pd(all) == 15;
    for (; i < n; ++i) {
        const double v = src[i];
        dst[i] = v;
        inside &= v >= lo && v <= hi;
    }
    return inside;
}
#endif

// Copies n values and tells whether all of them lie in [lo, hi] (NaN does
// not). Eight values at a time where SSE2 is there: the compiler does not
// vectorise the NaN-aware checks by itself, and a scalar loop is slower
// than the memory it reads. A large block goes past the cache (streaming
// stores), as memcpy takes it: nothing reads it again soon, and the
// destination need not be read first.
bool copy_in_range(double *dst, const double *src, std::uint64_t n, double lo, double hi)
{
    std::uint64_t i = 0;
    bool inside = true;
#if defined(__SSE2__)
    constexpr std::uint64_t kStreamFrom = 1 << 17;  // values: 1 MB
    const __m128d low = _mm_set1_pd(lo);
    const __m128d high = _mm_set1_pd(hi);
#if defined(DAQMXSIM_HAVE_AVX2_COPY)
    if (__builtin_cpu_supports("avx2"))
        return copy_in_range_avx2(dst, src, n, lo, hi, n >= kStreamFrom);
#endif
    __m128d all = _mm_castsi128_pd(_mm_set1_epi32(-1));
    if (n >= kStreamFrom && reinterpret_cast<std::uintptr_t>(dst) % 16 == 0) {
        i = copy_blocks<true>(dst, src, n, low, high, all);
        _mm_sfence();
    } else {
        i = copy_blocks<false>(dst, src, n, low, high, all);
    }
    inside = _mm_movemask_pd(all) == 3;
#endif
    for (; i < n; ++i) {
        const double v = src[i];
        dst[i] = v;
        inside &= v >= lo && v <= hi;
    }
    return inside;
}

}  // namespace

std::int64_t find_out_of_range(const WriteArray &array, std::uint64_t first, std::uint64_t count,
                               const std::vector<Channel> &channels)
{
    if (array.unscaled)
        return -1;
    const std::uint64_t nch = channels.size();
    // In the array's own order, so that the first bad value is reported.
    for (std::uint64_t i = 0; i < count * nch; ++i) {
        const std::uint64_t c = array.by_scan ? i % nch : i / count;
        const std::uint64_t scan = first + (array.by_scan ? i / nch : i % count);
        const std::uint64_t at = index_of(array, scan, c, nch);
        if (!in_range(array.values[at], channels[c]))
            return static_cast<std::int64_t>(at);
    }
    return -1;
}

std::int64_t copy_checked(double *dst, const WriteArray &array, std::uint64_t first, std::uint64_t count,
                          const std::vector<Channel> &channels)
{
    const std::uint64_t nch = channels.size();
    const std::uint64_t n = count * nch;
    bool bad = false;
    if (array.by_scan && same_ranges(channels)) {
        // The library's case: one range for all channels, values in scan
        // order, copied and checked in one pass.
        bad = !copy_in_range(dst, array.values + first * nch, n, channels.front().min, channels.front().max);
    } else {
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::uint64_t c = i % nch;
            const double v = array.values[index_of(array, first + i / nch, c, nch)];
            dst[i] = v;
            bad |= !in_range(v, channels[c]);
        }
    }
    return bad && !array.unscaled ? find_out_of_range(array, first, count, channels) : -1;
}

}  // namespace daqmxsim
