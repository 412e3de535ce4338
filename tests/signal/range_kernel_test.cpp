// The range check's kernel against the plain comparison, at every place of
// arrays that cover its eight-sample steps and its tail.
#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <vector>

#include "signal/range_kernel.h"

namespace {

using aoquad::signal::firstOutsideRange;

TEST(RangeKernel, FindsTheFirstValueOutsideAtEveryPlace)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Bad {
        const char *what;
        double value;
    };
    const Bad bads[] = {
        {"above", 1.0000000000000002}, {"below", -1.5},     {"quiet NaN", std::numeric_limits<double>::quiet_NaN()},
        {"+inf", kInf},                {"-inf", -kInf},     {"signalling NaN", std::numeric_limits<double>::signaling_NaN()},
    };
    for (std::size_t n = 0; n <= 33; ++n) {
        // The bounds themselves are inside.
        std::vector<double> samples(n, 0.25);
        for (std::size_t i = 0; i < n; i += 3) samples[i] = i % 2 == 0 ? 1.0 : -1.0;
        EXPECT_EQ(firstOutsideRange(samples.data(), n, -1.0, 1.0), n) << n;
        for (const Bad &bad : bads) {
            for (std::size_t at = 0; at < n; ++at) {
                std::vector<double> with = samples;
                with[at] = bad.value;
                if (at + 2 < n)
                    with[at + 2] = bad.value;  // a later one does not hide it
                EXPECT_EQ(firstOutsideRange(with.data(), n, -1.0, 1.0), at)
                    << bad.what << " at " << at << " of " << n;
            }
        }
    }
}

TEST(RangeKernel, ReadsAnArrayOfAnyAlignment)
{
    std::vector<double> samples(40, 0.0);
    samples[21] = 2.0;
    for (std::size_t offset = 0; offset < 8; ++offset)
        EXPECT_EQ(firstOutsideRange(samples.data() + offset, 40 - offset, -1.0, 1.0),
                  21 - offset);
}

}  // namespace
