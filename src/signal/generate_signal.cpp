// Signal preparation: channel layouts, bit-exact copies, the console listing
// and the sine generator. No allocation, no driver, no state. A null array
// counts as an empty one (numerical hosts pass null for an empty matrix), so
// each routine then does what it does for a count of 0.
#include "aoquad.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <initializer_list>

#include "signal/interleave_kernel.h"

namespace {

using aoquad::signal::copySample;

// Ascending order, sample by sample as 8-byte quantities, so that the result
// is defined even for overlapping arrays and a signalling NaN survives.
void copySamples(float64 *dest, const float64 *src, int32 nSample)
{
    for (int32 i = 0; i < nSample; ++i) copySample(dest + i, src + i);
}

// The count a routine may act on: a positive count becomes 0 when any of
// its arrays is null; a count of 0 or less stays as it is.
int32 usableCount(int32 nSample, std::initializer_list<const void *> arrays)
{
    for (const void *array : arrays)
        if (array == nullptr && nSample > 0)
            return 0;
    return nSample;
}

}  // namespace

extern "C" {

int32 prepareSignalInterleaved4Ch(float64 *dest, const float64 *ch0, const float64 *ch1,
                                  const float64 *ch2, const float64 *ch3, int32 nSample)
{
    nSample = usableCount(nSample, {dest, ch0, ch1, ch2, ch3});
    if (nSample > 0) {
        aoquad::signal::interleave4(dest, {{ch0, ch1, ch2, ch3}},
                                    static_cast<std::size_t>(nSample));
    }
    return 0;
}

int32 prepareSignalNonInterleaved(float64 *dest, const float64 *first, const float64 *second,
                                  int32 nSample)
{
    nSample = usableCount(nSample, {dest, first, second});
    if (nSample > 0) {
        copySamples(dest, first, nSample);
        copySamples(dest + nSample, second, nSample);
    }
    return 0;
}

int32 prepareSignal1Ch(float64 *dest, const float64 *src, int32 nSample)
{
    copySamples(dest, src, usableCount(nSample, {dest, src}));
    return 0;
}

int32 convertDoubleToFloat64(float64 *dest, const float64 *src, int32 nSample)
{
    copySamples(dest, src, usableCount(nSample, {dest, src}));
    return 0;
}

int32 printSignal(const float64 *samples, int32 nSample)
{
    nSample = usableCount(nSample, {samples});
    std::putchar('[');
    if (nSample <= 0) {
        // The listing always ends with the last value; an empty array has none.
        std::printf("] (%i samples)\n", static_cast<int>(nSample));
        return 0;
    }
    int32 iShow = 0;
    if (nSample >= 10) {
        for (; iShow < 5; ++iShow) std::printf("%+5.3f, ", samples[iShow]);
        std::printf("...");
        iShow = nSample - 5;
    }
    for (; iShow < nSample - 1; ++iShow) std::printf("%+5.3f, ", samples[iShow]);
    std::printf("%+5.3f]", samples[nSample - 1]);
    std::printf(" (%i samples)\n", static_cast<int>(nSample));
    return 0;
}

void mySinus(float64 *dest, int32 nSample, float64 samplingRate, float64 frequency,
             float64 amplitude, float64 phase)
{
    // The eight-digit constant and this order of operations are part of the
    // output: hosts compare against signals generated the same way.
    nSample = usableCount(nSample, {dest});
    for (int32 i = 0; i < nSample; ++i) {
        dest[i] =
            amplitude * std::sin(((double(i) * 6.2831852) * frequency) / samplingRate + phase);
    }
}

}  // extern "C"
