// printSignal: the listing, byte for byte, and what it reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#define AOQUAD_NO_MAIN  // this program has its own main
#include "aoquad.h"

namespace {

// Runs printSignal with stdout captured. The samples live in a vector of
// exactly the given size, so a read past either end shows under ASan.
std::string listing(const std::vector<double> &samples, int32 count, int32 *result)
{
    // Google Test allows one stdout capture at a time, so each capture begun here has to be ended
    // by GetCapturedStdout below before listing runs again.
    testing::internal::CaptureStdout();
    *result = printSignal(samples.empty() ? nullptr : samples.data(), count);
    // Text still waiting in the stdio buffer has to reach the redirected stream before the capture
    // is read back.
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// The count is kept apart from the vector's size because listing passes null for an empty vector,
// which lets a case pair a null array with a count of 3 or -3.
struct ListingCase {
    const char *name;
    std::vector<double> samples;
    int32 count;
    const char *expected;
};

// Sample i holds i + 1 thousandths, so each printed number tells its own position: in the case of
// eleven, the missing +0.006 is the sixth sample.
std::vector<double> ramp(int n)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(0.001 * (i + 1));
    return v;
}

// The cases sit on both sides of the switch at ten samples: nine print in full, while ten already
// print as five, the dots and five, although nothing is left out.
const ListingCase kCases[] = {
    {"ten values show all ten, abbreviated",
     {0.01, 0.02, 0.03, 0.04, 0.01, 0.02, 0.03, 0.04, 0.01, 0.02},
     10,
     "[+0.010, +0.020, +0.030, +0.040, +0.010, ...+0.020, +0.030, +0.040, +0.010, +0.020]"
     " (10 samples)\n"},
    {"eleven values leave out the sixth", ramp(11), 11,
     "[+0.001, +0.002, +0.003, +0.004, +0.005, ...+0.007, +0.008, +0.009, +0.010, +0.011]"
     " (11 samples)\n"},
    {"a long buffer shows its first and last five", ramp(24), 24,
     "[+0.001, +0.002, +0.003, +0.004, +0.005, ...+0.020, +0.021, +0.022, +0.023, +0.024]"
     " (24 samples)\n"},
    {"nine values in full", ramp(9), 9,
     "[+0.001, +0.002, +0.003, +0.004, +0.005, +0.006, +0.007, +0.008, +0.009] (9 samples)\n"},
    {"two values in full", {0.5, -0.5}, 2, "[+0.500, -0.500] (2 samples)\n"},
    {"one value, and still 'samples'", {0.1}, 1, "[+0.100] (1 samples)\n"},
    {"signs, rounding to zero and wide values",
     {-0.05, -0.0004, 0.0, -0.0, 0.0004, -12.3456},
     6,
     "[-0.050, -0.000, +0.000, -0.000, +0.000, -12.346] (6 samples)\n"},
    {"count 0 reads nothing", {}, 0, "[] (0 samples)\n"},
    {"a negative count reads nothing and shows the count", {}, -3, "[] (-3 samples)\n"},
    {"a null array with a positive count lists as count 0", {}, 3, "[] (0 samples)\n"},
};

TEST(PrintSignal, ListsByteForByte)
{
    for (const ListingCase &c : kCases) {
        SCOPED_TRACE(c.name);
        // Starting at -1 means the 0 checked below can only have come from printSignal.
        int32 result = -1;
        EXPECT_EQ(listing(c.samples, c.count, &result), c.expected);
        EXPECT_EQ(result, 0);
    }
}

}  // namespace
