// mySinus: the exact sample values, the eight-digit constant and counts that
// write nothing. Built with -ffp-contract=off like the library, so that the
// reference below rounds the same way.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#define AOQUAD_NO_MAIN  // this program has its own main
#include "aoquad.h"
#include "sample_patterns.h"

namespace {

struct SineCase {
    const char *name;
    int32 count;
    double rate, frequency, amplitude, phase;
};

// The sine test's four channels, and a few less tidy parameters.
const SineCase kCases[] = {
    {"channel 0 of the sine test, full length", 6000000, 100000.0, 0.25, 0.05, 0.0},
    {"channel 1 of the sine test", 200000, 100000.0, 0.5, 0.05, 1.5707963},
    {"channel 2 of the sine test", 200000, 100000.0, 1.0, 0.05, 1.5707963},
    {"channel 3 of the sine test", 200000, 100000.0, 2.0, 0.05, 1.5707963},
    {"negative amplitude and phase", 10000, 44100.0, 440.0, -0.7, -2.5},
    {"frequency above the rate", 10000, 1000.0, 1234.5, 1.0, 0.3},
};

TEST(MySinus, EqualsTheFormulaExactly)
{
    for (const SineCase &c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<double> out(c.count);
        mySinus(out.data(), c.count, c.rate, c.frequency, c.amplitude, c.phase);
        int wrong = 0;
        for (int32 i = 0; i < c.count; ++i) {
            // Through memory, so that an x87 build rounds it to double as the
            // stored sample is.
            const volatile double expected =
                c.amplitude * std::sin(((double(i) * 6.2831852) * c.frequency) / c.rate + c.phase);
            if (out[i] != expected && wrong++ < 5) {
                ADD_FAILURE() << "sample " << i << ": " << out[i] << " instead of " << expected;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(MySinus, SampleZeroIsAmplitudeTimesSineOfPhase)
{
    double x = 1.0;
    mySinus(&x, 1, 100000.0, 0.25, 0.05, 0.0);
    const double zero = 0.0;
    EXPECT_EQ(testpat::bitsAt(&x), testpat::bitsAt(&zero));
    mySinus(&x, 1, 100000.0, 0.5, 0.05, 1.5707963);
    EXPECT_LT(std::fabs(x - 0.05), 0.05e-15);
}

// With 2*pi to full precision the quarter-period sample would be exactly the
// amplitude; the eight-digit constant leaves it a few ulps short.
TEST(MySinus, QuarterPeriodIsNearButNotAtTheAmplitude)
{
    std::vector<double> out(25001);
    mySinus(out.data(), 25001, 100000.0, 1.0, 0.05, 0.0);
    EXPECT_NE(out[25000], 0.05);
    EXPECT_LT(std::fabs(out[25000] - 0.05), 0.05e-15);
}

TEST(MySinus, CountZeroOrLessWritesNothing)
{
    mySinus(nullptr, 0, 100000.0, 1.0, 1.0, 0.0);
    mySinus(nullptr, 3, 100000.0, 1.0, 1.0, 0.0);  // null for an empty matrix
    for (int32 n : {0, -1, INT_MIN}) {
        SCOPED_TRACE(n);
        testpat::GuardedDest dest(0, 0);
        mySinus(dest.data(), n, 100000.0, 1.0, 1.0, 0.0);
        EXPECT_TRUE(dest.guardsIntact());
    }
}

}  // namespace
