/* The span of a run of samples: their smallest and largest value and
 * whether one is NaN. Scaling by a gain keeps the order of the values (or
 * reverses it), so that a run whose two extremes, scaled, lie in the
 * outputs' range lies in it whole: a check of a whole file looks at spans
 * of large blocks, and closer only at a block whose span is out. */
#ifndef AOQUAD_RUN_SAMPLE_SPAN_H
#define AOQUAD_RUN_SAMPLE_SPAN_H

#include <stdint.h>

typedef struct SampleSpan {
    /* Of the values that are not NaN; with a NaN among them they may
     * leave some out, which does not matter: such a span is out of range
     * whatever its extremes. */
    double low, high;
    int nan;   /* one of them is NaN */
    int empty; /* no values */
} SampleSpan;

/* The span of n doubles, and of n little-endian floats of 4 and 8 bytes,
 * at any alignment. */
void spanOfDoubles(const double *values, int64_t n, SampleSpan *span);
void spanOfFloat32(const unsigned char *bytes, int64_t n, SampleSpan *span);
void spanOfFloat64(const unsigned char *bytes, int64_t n, SampleSpan *span);

/* Widens *into by the span of other values. */
void joinSpan(SampleSpan *into, const SampleSpan *part);

/* Whether every value times gain lies in [low, high]: no NaN, and both
 * extremes scaled inside (an infinity times 0 is NaN: outside). */
int spanInRange(const SampleSpan *span, double gain, double low, double high);

#endif
