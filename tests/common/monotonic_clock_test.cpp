/*
 * Checks the clock against itself over many back-to-back readings, then against a sleep of known
 * length.
 */
#include "common/monotonic_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using aoquad::monotonicSeconds;

TEST(MonotonicClock, NeverGoesBackAndResolvesWellBelowAMillisecond)
{
    double previous = monotonicSeconds();
    double smallestStep = 1.0;
    for (int i = 0; i < 200000; ++i) {
        const double now = monotonicSeconds();
        ASSERT_GE(now, previous);
        if (now > previous && now - previous < smallestStep)
            smallestStep = now - previous;
        previous = now;
    }
    // In seconds, so 0.1 ms. A clock that never moved would leave the initial 1.0 and fail here.
    EXPECT_LT(smallestStep, 1e-4);
}

TEST(MonotonicClock, AdvancesWithTime)
{
    const double start = monotonicSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double elapsed = monotonicSeconds() - start;
    // Allows 1 ms less than the 50 ms slept.
    EXPECT_GE(elapsed, 0.049);
}

}  // namespace
