// The range check's kernel: the first sample of an array outside a range,
// NaN included. Eight samples at a time with SSE2's ordered compares (false
// for a NaN), so that it runs at the speed of memory rather than of one
// branch per sample. Samples are only compared, never stored: a signalling
// NaN stays as it is.
// Header-only so that the tests and benchmarks can reach it without the
// library exporting it.
#ifndef AOQUAD_SIGNAL_RANGE_KERNEL_H
#define AOQUAD_SIGNAL_RANGE_KERNEL_H

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace aoquad::signal {

// The place of the first of the n samples that is not in [minValue,
// maxValue], or n when all are.
inline std::size_t firstOutsideRange(const double *samples, std::size_t n, double minValue,
                                     double maxValue)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128d low = _mm_set1_pd(minValue), high = _mm_set1_pd(maxValue);
    const auto inside = [&](std::size_t at) {
        const __m128d v = _mm_loadu_pd(samples + at);
        return _mm_and_pd(_mm_cmpge_pd(v, low), _mm_cmple_pd(v, high));
    };
    for (; i + 8 <= n; i += 8) {
        const __m128d all = _mm_and_pd(_mm_and_pd(inside(i), inside(i + 2)),
                                       _mm_and_pd(inside(i + 4), inside(i + 6)));
        if (_mm_movemask_pd(all) != 3)
            break;  // one of these eight: found below
    }
#endif
    for (; i < n; ++i)
        if (!(samples[i] >= minValue && samples[i] <= maxValue))
            return i;
    return n;
}

}  // namespace aoquad::signal

#endif  // AOQUAD_SIGNAL_RANGE_KERNEL_H
