// The non-temporal interleave against the plain loop, for every small count
// (head, vector body and tail of each alignment) and every placement of the
// destination in a 64-byte line.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "sample_patterns.h"
#include "signal/interleave_kernel.h"

namespace {

using aoquad::signal::Channels4;
using testpat::GuardedDest;

#if AOQUAD_HAVE_STREAMING_STORES

TEST(InterleaveKernel, StreamingMatchesPlainLoopForEveryCountAndAlignment)
{
    const std::size_t kMaxScan = 41;
    // One spare sample in front of each channel, to start the sources unaligned.
    const auto ch = testpat::channels(4, kMaxScan + 1);
    for (std::size_t srcShift : {0, 1}) {
        const Channels4 in{{ch[0].data() + srcShift, ch[1].data() + srcShift,
                            ch[2].data() + srcShift, ch[3].data() + srcShift}};
        for (std::size_t nScan = 0; nScan <= kMaxScan; ++nScan) {
            for (std::size_t destShift = 0; destShift < 8; ++destShift) {
                SCOPED_TRACE(testing::Message() << nScan << " scans, destination shift "
                                                << destShift << ", source shift " << srcShift);
                GuardedDest expected(4 * nScan, destShift), actual(4 * nScan, destShift);
                aoquad::signal::interleave4Plain(expected.data(), in, nScan);
                aoquad::signal::interleave4Streaming(actual.data(), in, nScan);
                for (std::size_t k = 0; k < 4 * nScan; ++k) {
                    ASSERT_EQ(actual.at(k), expected.at(k)) << "position " << k;
                }
                EXPECT_TRUE(actual.guardsIntact());
            }
        }
    }
}

#else

TEST(InterleaveKernel, StreamingMatchesPlainLoopForEveryCountAndAlignment)
{
    GTEST_SKIP() << "built without SSE2: the plain loop is the only kernel";
}

#endif

}  // namespace
