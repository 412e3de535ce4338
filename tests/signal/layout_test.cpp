// The layout and copy routines: where each sample lands, bit for bit, and
// that a count of 0 or less touches nothing.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#define AOQUAD_NO_MAIN  // this program has its own main
#include "aoquad.h"
#include "sample_patterns.h"
#include "signal/interleave_kernel.h"

namespace {

using testpat::bitsAt;
using testpat::GuardedDest;

using Sources = std::vector<const double *>;

struct Routine {
    const char *name;
    std::size_t nSource;
    std::size_t outPerSample;  // destination samples per count
    std::function<int32(double *, const Sources &, int32)> call;
    // Which source sample lands at output position k, for a count n.
    std::function<void(std::size_t k, std::size_t n, std::size_t *c, std::size_t *i)> origin;
};

const std::vector<Routine> &routines()
{
    static const std::vector<Routine> kRoutines = {
        {"prepareSignalInterleaved4Ch", 4, 4,
         [](double *d, const Sources &s, int32 n) {
             return prepareSignalInterleaved4Ch(d, s[0], s[1], s[2], s[3], n);
         },
         [](std::size_t k, std::size_t, std::size_t *c, std::size_t *i) {
             *c = k % 4;
             *i = k / 4;
         }},
        {"prepareSignalNonInterleaved", 2, 2,
         [](double *d, const Sources &s, int32 n) {
             return prepareSignalNonInterleaved(d, s[0], s[1], n);
         },
         [](std::size_t k, std::size_t n, std::size_t *c, std::size_t *i) {
             *c = k / n;
             *i = k % n;
         }},
        {"prepareSignal1Ch", 1, 1,
         [](double *d, const Sources &s, int32 n) { return prepareSignal1Ch(d, s[0], n); },
         [](std::size_t k, std::size_t, std::size_t *c, std::size_t *i) {
             *c = 0;
             *i = k;
         }},
        {"convertDoubleToFloat64", 1, 1,
         [](double *d, const Sources &s, int32 n) { return convertDoubleToFloat64(d, s[0], n); },
         [](std::size_t k, std::size_t, std::size_t *c, std::size_t *i) {
             *c = 0;
             *i = k;
         }},
    };
    return kRoutines;
}

// Runs a routine on patterned sources into a guarded destination and checks
// every output sample against its origin.
void expectMovedBitForBit(const Routine &r, std::size_t n, std::size_t shift)
{
    SCOPED_TRACE(testing::Message() << r.name << ", count " << n << ", shift " << shift);
    const auto ch = testpat::channels(r.nSource, n);
    ASSERT_EQ(bitsAt(&ch[0][0]), testpat::patternBits(0, 0)) << "the sources themselves changed";
    Sources src;
    for (const auto &c : ch) src.push_back(c.data());
    const std::size_t nOut = r.outPerSample * n;
    GuardedDest dest(nOut, shift);
    ASSERT_EQ(r.call(dest.data(), src, static_cast<int32>(n)), 0);
    std::size_t wrong = 0;
    for (std::size_t k = 0; k < nOut; ++k) {
        std::size_t c = 0, i = 0;
        r.origin(k, n, &c, &i);
        if (dest.at(k) != bitsAt(&ch[c][i]) && wrong++ < 5) {
            ADD_FAILURE() << "position " << k << ": " << std::hex << dest.at(k) << " instead of "
                          << bitsAt(&ch[c][i]);
        }
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_TRUE(dest.guardsIntact());
}

TEST(Layout, MovesSignallingNaNsAndOtherValuesBitForBit)
{
    for (const Routine &r : routines()) {
        for (std::size_t n : {1, 2, 3, 5, 64}) {
            for (std::size_t shift : {0, 1}) expectMovedBitForBit(r, n, shift);
        }
    }
}

// Large enough for the interleave's non-temporal path, at both destination
// alignments a double array can have.
TEST(Layout, InterleavesLargeBuffersBitForBit)
{
    const std::size_t n = aoquad::signal::kStreamingThresholdBytes / 32 + 5;
    for (std::size_t shift : {0, 1}) expectMovedBitForBit(routines()[0], n, shift);
}

TEST(Layout, InterleavesTheTwoScanExample)
{
    const double ch0[] = {1, 2}, ch1[] = {3, 4}, ch2[] = {5, 6}, ch3[] = {7, 8};
    double dest[8] = {};
    EXPECT_EQ(prepareSignalInterleaved4Ch(dest, ch0, ch1, ch2, ch3, 2), 0);
    const double expected[] = {1, 3, 5, 7, 2, 4, 6, 8};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(dest[k], expected[k]) << "position " << k;
}

// Sources are null: a routine that read one would crash.
TEST(Layout, CountZeroOrLessTouchesNothing)
{
    const Sources none(4, nullptr);
    for (const Routine &r : routines()) {
        for (int32 n : {0, -1, INT_MIN}) {
            SCOPED_TRACE(testing::Message() << r.name << ", count " << n);
            GuardedDest dest(0, 0);
            EXPECT_EQ(r.call(dest.data(), none, n), 0);
            EXPECT_TRUE(dest.guardsIntact());
        }
    }
}

// Numerical hosts pass null for an empty matrix: with any array null and a
// positive count, nothing is read or written.
TEST(Layout, NullArrayWithPositiveCountTouchesNothing)
{
    for (const Routine &r : routines()) {
        const auto ch = testpat::channels(r.nSource, 3);
        for (std::size_t nullAt = 0; nullAt <= r.nSource; ++nullAt) {
            SCOPED_TRACE(testing::Message() << r.name << ", array " << nullAt << " null");
            Sources src;
            for (std::size_t c = 0; c < r.nSource; ++c)
                src.push_back(c + 1 == nullAt ? nullptr : ch[c].data());
            GuardedDest dest(0, 0);
            EXPECT_EQ(r.call(nullAt == 0 ? nullptr : dest.data(), src, 3), 0);
            EXPECT_TRUE(dest.guardsIntact());
        }
    }
}

}  // namespace
