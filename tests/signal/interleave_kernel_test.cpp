// The non-temporal interleave against the plain loop, for every small count
// (head, vector body and tail of each alignment) and every placement of the
// destination in a 64-byte line.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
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
// result, with nothing written outside the destination: for 1 to 17 channels
// (the tiles of up to eight; above eight, line by line, with groups of one,
// two, four and eight scans to a whole number of lines), 24, 255 and 256;
// for scan counts below, at and around the prefetched blocks of 512 scans,
// over several blocks (the last prefetched block ending with the arrays)
// and with a partial one at the end; and for destinations at every 8-byte
// offset within a line, plain (a buffer that stays in the cache) and past
// the cache's threshold (the non-temporal stores).
TEST(InterleaveKernel, AnyChannelCountMatchesThePlainLoop)
{
    std::vector<std::size_t> counts;
    for (std::size_t k = 1; k <= 17; ++k) counts.push_back(k);
    for (const std::size_t k : {24, 255, 256}) counts.push_back(k);
    const std::size_t kScans[] = {0, 1, 3, 255, 511, 512, 513, 1024, 1031, 1543};
    for (const std::size_t k : counts) {
        for (const std::size_t nScan : kScans) {
            // Channels of exactly nScan samples: the address sanitizer sees
            // any read, or prefetch (see the CMakeLists), past their ends.
            const auto ch = testpat::channels(k, nScan);
            std::vector<const double *> in(k);
            for (std::size_t c = 0; c < k; ++c) in[c] = ch[c].data();
            std::vector<double> expected(k * nScan);
            aoquad::signal::interleaveNPlain(expected.data(), in.data(), k, nScan);
            for (std::size_t shift = 0; shift < 8; ++shift) {
                for (const std::size_t whole : {nScan, std::size_t(1) << 30}) {
                    SCOPED_TRACE(testing::Message() << k << " channels, " << nScan
                                                    << " scans, destination shift " << shift
                                                    << (whole == nScan ? ", plain" : ", streaming"));
                    GuardedDest got(k * nScan, shift);
                    aoquad::signal::interleaveNPiece(got.data(), in.data(), k, nScan, whole);
                    for (std::size_t j = 0; j < k * nScan; ++j)
                        ASSERT_EQ(got.at(j), testpat::bitsAt(&expected[j])) << "position " << j;
                    ASSERT_TRUE(got.guardsIntact());
                }
            }
        }
    }
}

// A destination that is not even 8-byte aligned (a double in a packed
// 32-bit struct) takes the plain loop, past the threshold too.
TEST(InterleaveKernel, UnalignedDestinationMatchesThePlainLoop)
{
    const std::size_t nScan = 1031;
    const auto ch = testpat::channels(16, nScan);
    for (const std::size_t k : {3, 8, 16}) {
        std::vector<const double *> in(k);
        for (std::size_t c = 0; c < k; ++c) in[c] = ch[c].data();
        std::vector<double> expected(k * nScan);
        aoquad::signal::interleaveNPlain(expected.data(), in.data(), k, nScan);
        std::vector<unsigned char> bytes((k * nScan + 1) * sizeof(double));
        double *dest = reinterpret_cast<double *>(bytes.data() + 4);
        aoquad::signal::interleaveNPiece(dest, in.data(), k, nScan, std::size_t(1) << 30);
        EXPECT_EQ(std::memcmp(bytes.data() + 4, expected.data(), expected.size() * sizeof(double)),
                  0)
            << k << " channels";
    }
}
