/*
 * Reduces a run of samples to its lowest and highest value and whether a NaN was among them, so
 * that a whole block can be tested against a range with two multiplications. Each spanOf function
 * starts a fresh span, lets the SSE2 loop take the full groups where it is built in, and finishes
 * the rest one value at a time. Spans of separate parts can be merged with joinSpan, and
 * spanInRange then applies the gain and the limits. A span tells that a value is outside, not
 * which one.
 */
#include "sample_span.h"

#include <math.h> /* INFINITY, which needs no libm */
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/* Whether the host keeps its floats little-endian, as a WAV file does: they
 * are then read as they lie. */
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define AOQUAD_RUN_LITTLE_ENDIAN 1
#elif defined(_WIN32)
#define AOQUAD_RUN_LITTLE_ENDIAN 1
#else
/* Also taken when the byte order is unknown: the values are then put together from their bytes,
   which gives the right result on either order. */
#define AOQUAD_RUN_LITTLE_ENDIAN 0
#endif

/* The extremes start reversed, so the first number replaces both. With nothing but NaN they stay
   that way, and only the nan flag tells. */
static void startSpan(SampleSpan *span, int64_t n)
{
    span->low = INFINITY;
    span->high = -INFINITY;
    span->nan = 0;
    span->empty = n <= 0;
}

static void include(SampleSpan *span, double value)
{
    /* Only NaN differs from itself. It is kept out of the extremes, where its comparisons would
       all be false and it would go unnoticed. */
    if (value != value)
        span->nan = 1;
    else {
        span->low = value < span->low ? value : span->low;
        span->high = value > span->high ? value : span->high;
    }
}

static float float32At(const unsigned char *b)
{
    uint32_t u;
#if AOQUAD_RUN_LITTLE_ENDIAN
    /* Copied rather than read through a float pointer, as the bytes may lie at any alignment. */
    memcpy(&u, b, sizeof u);
#else
    u = (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
#endif
    float f;
    memcpy(&f, &u, sizeof f);
    return f;
}

static double float64At(const unsigned char *b)
{
    uint64_t u = 0;
#if AOQUAD_RUN_LITTLE_ENDIAN
    memcpy(&u, b, sizeof u);
#else
    /* From the last byte down, so that b[0] ends up lowest. */
    for (int i = 7; i >= 0; --i)
        u = u << 8 | b[i];
#endif
    double d;
    memcpy(&d, &u, sizeof d);
    return d;
}

#if defined(__SSE2__) && AOQUAD_RUN_LITTLE_ENDIAN
/* The extremes of the lanes, none of them NaN. */
static void widen(SampleSpan *span, double low, double high)
{
    span->low = low < span->low ? low : span->low;
    span->high = high > span->high ? high : span->high;
}

/* Four vectors at a time, each with its own extremes: min and max leave a
 * NaN out (they return their second operand), which the unordered
 * comparison notes. */
static int64_t spanDoublesSse2(const unsigned char *bytes, int64_t n, SampleSpan *span)
{
    /* Separate extremes for each vector keep the four steps of a round independent of one another,
       so the processor can overlap them. */
    __m128d low[4], high[4], nan[4];
    for (int k = 0; k < 4; ++k) {
        low[k] = _mm_set1_pd(INFINITY);
        high[k] = _mm_set1_pd(-INFINITY);
        nan[k] = _mm_setzero_pd();
    }
    int64_t i = 0;
    /* Takes whole groups of 8 and returns how many values it covered: for n = 19 it stops at 16
       and the caller includes the last 3. */
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 4; ++k) {
            const __m128d x = _mm_loadu_pd((const double *)(const void *)(bytes + (i + 2 * k) * 8));
            /* The operand order matters: with x second, a NaN would replace the extreme found so
               far. */
            low[k] = _mm_min_pd(x, low[k]);
            high[k] = _mm_max_pd(x, high[k]);
            nan[k] = _mm_or_pd(nan[k], _mm_cmpunord_pd(x, x));
        }
    for (int k = 1; k < 4; ++k) {
        low[0] = _mm_min_pd(low[0], low[k]);
        high[0] = _mm_max_pd(high[0], high[k]);
        nan[0] = _mm_or_pd(nan[0], nan[k]);
    }
    double l[2], h[2];
    _mm_storeu_pd(l, low[0]);
    _mm_storeu_pd(h, high[0]);
    /* With fewer than 8 values the lanes still hold the infinities, which change nothing here. */
    widen(span, l[0], h[0]);
    widen(span, l[1], h[1]);
    span->nan |= _mm_movemask_pd(nan[0]) != 0;
    return i;
}

/* The same method with four floats to a vector, so 16 values a round: for n = 37 it covers 32 and
   leaves 5. */
static int64_t spanFloatsSse2(const unsigned char *bytes, int64_t n, SampleSpan *span)
{
    __m128 low[4], high[4], nan[4];
    for (int k = 0; k < 4; ++k) {
        low[k] = _mm_set1_ps(INFINITY);
        high[k] = _mm_set1_ps(-INFINITY);
        nan[k] = _mm_setzero_ps();
    }
    int64_t i = 0;
    for (; i + 16 <= n; i += 16)
        for (int k = 0; k < 4; ++k) {
            const __m128 x = _mm_loadu_ps((const float *)(const void *)(bytes + (i + 4 * k) * 4));
            low[k] = _mm_min_ps(x, low[k]);
            high[k] = _mm_max_ps(x, high[k]);
            nan[k] = _mm_or_ps(nan[k], _mm_cmpunord_ps(x, x));
        }
    for (int k = 1; k < 4; ++k) {
        low[0] = _mm_min_ps(low[0], low[k]);
        high[0] = _mm_max_ps(high[0], high[k]);
        nan[0] = _mm_or_ps(nan[0], nan[k]);
    }
    float l[4], h[4];
    _mm_storeu_ps(l, low[0]);
    _mm_storeu_ps(h, high[0]);
    for (int k = 0; k < 4; ++k)
        widen(span, l[k], h[k]);
    span->nan |= _mm_movemask_ps(nan[0]) != 0;
    return i;
}
#endif

void spanOfDoubles(const double *values, int64_t n, SampleSpan *span)
{
    startSpan(span, n);
    int64_t i = 0;
#if defined(__SSE2__)
    i = spanDoublesSse2((const unsigned char *)values, n, span);
#endif
    for (; i < n; ++i)
        include(span, values[i]);
}

void spanOfFloat32(const unsigned char *bytes, int64_t n, SampleSpan *span)
{
    startSpan(span, n);
    int64_t i = 0;
#if defined(__SSE2__) && AOQUAD_RUN_LITTLE_ENDIAN
    i = spanFloatsSse2(bytes, n, span);
#endif
    for (; i < n; ++i)
        include(span, float32At(bytes + i * 4));
}

void spanOfFloat64(const unsigned char *bytes, int64_t n, SampleSpan *span)
{
    startSpan(span, n);
    int64_t i = 0;
#if defined(__SSE2__) && AOQUAD_RUN_LITTLE_ENDIAN
    i = spanDoublesSse2(bytes, n, span);
#endif
    for (; i < n; ++i)
        include(span, float64At(bytes + i * 8));
}

/* Order does not matter, so parts may be joined as they finish. An empty part is skipped, and an
   empty target takes the part whole, its empty flag included. */
void joinSpan(SampleSpan *into, const SampleSpan *part)
{
    if (part->empty)
        return;
    if (into->empty)
        *into = *part;
    else {
        into->low = part->low < into->low ? part->low : into->low;
        into->high = part->high > into->high ? part->high : into->high;
        into->nan |= part->nan;
    }
}

/* Testing the two extremes is enough, as scaling by one gain keeps every other value between them.
   A negative gain swaps them, so each is held against both limits: -1 to 3 with gain -2 gives a =
   2 and b = -6, and a range of -5 to 5 fails on b. An empty span passes, having no value that
   could be outside. */
int spanInRange(const SampleSpan *span, double gain, double low, double high)
{
    if (span->empty)
        return 1;
    if (span->nan)
        return 0;
    /* Can make a NaN of its own, from an infinite extreme and a gain of 0. */
    const double a = span->low * gain, b = span->high * gain;
    /* Written so that NaN is outside. */
    return a >= low && a <= high && b >= low && b <= high;
}
