// The non-temporal interleave against the plain loop, for every small count
// (head, vector body and tail of each alignment) and every placement of the
// destination in a 64-byte line.
#include <gtest/gtest.h>

#include <algorithm>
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

// The kernel of any channel count gives, bit for bit, the plain loop's
// result for 1 to 17 and 256 channels, scan counts around its tile's, and
// destinations at every 8-byte offset within a line, plain and past the
// cache's threshold (the non-temporal stores).
TEST(InterleaveKernel, AnyChannelCountMatchesThePlainLoop)
{
    std::vector<std::size_t> counts;
    for (std::size_t k = 1; k <= 17; ++k) counts.push_back(k);
    counts.push_back(256);
    for (const std::size_t k : counts) {
        for (const std::size_t nScan : {std::size_t(0), std::size_t(1), std::size_t(3),
                                        std::size_t(255), std::size_t(1031)}) {
            std::vector<std::vector<double>> channels(k, std::vector<double>(nScan));
            std::vector<const double *> in(k);
            for (std::size_t c = 0; c < k; ++c) {
                for (std::size_t i = 0; i < nScan; ++i)
                    channels[c][i] = static_cast<double>(c) * 1e6 + static_cast<double>(i) + 0.5;
                in[c] = channels[c].data();
            }
            std::vector<double> expected(k * nScan + 8), got(k * nScan + 8);
            aoquad::signal::interleaveNPlain(expected.data(), in.data(), k, nScan);
            for (std::size_t offset = 0; offset < 8; ++offset) {
                for (const std::size_t whole : {nScan, std::size_t(1) << 30}) {
                    std::fill(got.begin(), got.end(), -1.0);
                    aoquad::signal::interleaveNPiece(got.data() + offset, in.data(), k, nScan,
                                                     whole);
                    for (std::size_t j = 0; j < k * nScan; ++j)
                        ASSERT_EQ(got[offset + j], expected[j])
                            << k << " channels, " << nScan << " scans, offset " << offset
                            << ", position " << j;
                    if (offset + k * nScan < got.size()) {
                        ASSERT_EQ(got[offset + k * nScan], -1.0) << "nothing written past the end";
                    }
                }
            }
        }
    }
}
