#include "float_spread.h"

#include <math.h> /* INFINITY, which needs no libm */

#if defined(__SSE2__) && (defined(_WIN32) || (defined(__BYTE_ORDER__) && \
                                              __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__))
#define AOQUAD_RUN_FLOAT_SPREAD 1
#include <emmintrin.h>
#else
#define AOQUAD_RUN_FLOAT_SPREAD 0
#endif

int spreadsFloat32(int channels) { return AOQUAD_RUN_FLOAT_SPREAD && channels % 4 == 0; }

#if AOQUAD_RUN_FLOAT_SPREAD

/* Two doubles of each half of v. */
static void storeDoubles(double *to, __m128 v)
{
    _mm_storeu_pd(to, _mm_cvtps_pd(v));
    _mm_storeu_pd(to + 2, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
}

void spreadFloat32(const unsigned char *bytes, int64_t scans, int channels, double *const *out,
                   SampleSpan *span)
{
    __m128 low = _mm_set1_ps(INFINITY), high = _mm_set1_ps(-INFINITY), nan = _mm_setzero_ps();
    const int64_t stride = channels; /* floats from one scan to the next */
    const int64_t whole = scans - scans % 4;
    for (int group = 0; group < channels; group += 4) {
        const float *from = (const float *)(const void *)bytes + group;
        double *const *to = out + group;
        /* Four scans of four channels at a time, turned into four of each channel. */
        for (int64_t i = 0; i < whole; i += 4, from += 4 * stride) {
            __m128 a = _mm_loadu_ps(from), b = _mm_loadu_ps(from + stride),
                   c = _mm_loadu_ps(from + 2 * stride), d = _mm_loadu_ps(from + 3 * stride);
            low = _mm_min_ps(_mm_min_ps(a, b), _mm_min_ps(_mm_min_ps(c, d), low));
            high = _mm_max_ps(_mm_max_ps(a, b), _mm_max_ps(_mm_max_ps(c, d), high));
            /* Unordered: a or b is NaN (c or d). */
            nan = _mm_or_ps(nan, _mm_or_ps(_mm_cmpunord_ps(a, b), _mm_cmpunord_ps(c, d)));
            _MM_TRANSPOSE4_PS(a, b, c, d);
            storeDoubles(to[0] + i, a);
            storeDoubles(to[1] + i, b);
            storeDoubles(to[2] + i, c);
            storeDoubles(to[3] + i, d);
        }
        for (int64_t i = whole; i < scans; ++i, from += stride)
            for (int k = 0; k < 4; ++k) {
                const __m128 x = _mm_set1_ps(from[k]);
                low = _mm_min_ps(x, low);
                high = _mm_max_ps(x, high);
                nan = _mm_or_ps(nan, _mm_cmpunord_ps(x, x));
                to[k][i] = (double)from[k];
            }
    }
    /* Where a NaN met a value, min and max may have dropped both: the
     * flag says so, and a span with a NaN is out of range whatever its
     * extremes. */
    float l[4], h[4];
    _mm_storeu_ps(l, low);
    _mm_storeu_ps(h, high);
    spanOfDoubles(NULL, 0, span);
    span->empty = scans <= 0;
    for (int k = 0; k < 4; ++k) {
        span->low = l[k] < span->low ? l[k] : span->low;
        span->high = h[k] > span->high ? h[k] : span->high;
    }
    span->nan = _mm_movemask_ps(nan) != 0;
}

#else

void spreadFloat32(const unsigned char *bytes, int64_t scans, int channels, double *const *out,
                   SampleSpan *span)
{
    (void)bytes;
    (void)scans;
    (void)channels;
    (void)out;
    spanOfDoubles(NULL, 0, span);
}

#endif
