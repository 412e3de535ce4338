#include "common/cond_var.h"
#include "common/monotonic_clock.h"
#include "common/mutex.h"
#include "common/thread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

namespace {

using aoquad::CondVar;
using aoquad::Mutex;
using aoquad::ScopedLock;
using aoquad::Thread;

// Statics with no guard and no constructor: constant-initialised, nothing
// to run at unload.
static_assert(std::is_trivially_destructible_v<Mutex>);
static_assert(std::is_trivially_destructible_v<CondVar>);
[[maybe_unused]] constexpr Mutex kConstantMutex{};
[[maybe_unused]] constexpr CondVar kConstantCondVar{};

struct Counter {
    Mutex mutex;
    long value = 0;
};

void addMany(void *argument)
{
    auto &counter = *static_cast<Counter *>(argument);
    for (int i = 0; i < 20000; ++i) {
        ScopedLock lock(counter.mutex);
        ++counter.value;
    }
}

TEST(Mutex, KeepsConcurrentIncrementsApart)
{
    Counter counter;
    Thread threads[4];
    for (Thread &t : threads) ASSERT_TRUE(t.start(&addMany, &counter));
    addMany(&counter);
    for (Thread &t : threads) t.join();
    EXPECT_EQ(counter.value, 5 * 20000);
}

// A ball passed back and forth: each side waits (without a timeout) until
// it is its turn, so a lost wake-up hangs and a missing lock shows in TSan.
struct Rally {
    Mutex mutex;
    CondVar turned;
    int ball = 0;  // even: the main thread's turn; odd: the other's
};
constexpr int kStrokes = 2000;

void returnBall(void *argument)
{
    auto &rally = *static_cast<Rally *>(argument);
    for (int k = 0; k < kStrokes; ++k) {
        ScopedLock lock(rally.mutex);
        while (rally.ball % 2 == 0) rally.turned.wait(lock);
        ++rally.ball;
        rally.turned.notifyOne();
    }
}

TEST(CondVar, WaitWakesOnNotifyOne)
{
    Rally rally;
    Thread other;
    ASSERT_TRUE(other.start(&returnBall, &rally));
    for (int k = 0; k < kStrokes; ++k) {
        ScopedLock lock(rally.mutex);
        ++rally.ball;
        rally.turned.notifyOne();
        while (rally.ball % 2 == 1) rally.turned.wait(lock);
    }
    other.join();
    EXPECT_EQ(rally.ball, 2 * kStrokes);
}

struct Gate {
    Mutex mutex;
    CondVar changed;
    int waiting = 0;
    int through = 0;
    bool open = false;
};

void waitAtGate(void *argument)
{
    auto &gate = *static_cast<Gate *>(argument);
    ScopedLock lock(gate.mutex);
    ++gate.waiting;
    gate.changed.notifyAll();
    while (!gate.open) gate.changed.wait(lock);
    ++gate.through;
}

TEST(CondVar, NotifyAllWakesEveryWaiter)
{
    Gate gate;
    Thread threads[6];
    for (Thread &t : threads) ASSERT_TRUE(t.start(&waitAtGate, &gate));
    {
        // Each waiter counts itself and waits without letting the lock go in
        // between, so once all have counted, all are waiting.
        ScopedLock lock(gate.mutex);
        while (gate.waiting < 6) gate.changed.wait(lock);
        gate.open = true;
        gate.changed.notifyAll();
    }
    for (Thread &t : threads) t.join();
    EXPECT_EQ(gate.through, 6);
}

// With nobody to notify, a timed wait ends by its timeout, reports so, and
// not before the time asked for, give or take the system timer's tick (as
// the clock sees it); no timeout, a negative one or NaN returns at once.
#if defined(_WIN32)
constexpr double kTimerTick = 0.016;
#else
constexpr double kTimerTick = 0.001;
#endif

TEST(CondVar, TimedWaitWithoutNotifyTimesOut)
{
    Mutex mutex;
    CondVar never;
    for (const double seconds : {0.0, -1.0, std::nan(""), 0.0004, 0.003, 0.03}) {
        SCOPED_TRACE(seconds);
        ScopedLock lock(mutex);
        bool woken = true;
        double elapsed = 0;
        // A spurious wake-up may come first: the caller waits again.
        for (int attempt = 0; woken && attempt < 100; ++attempt) {
            const double start = aoquad::monotonicSeconds();
            woken = never.waitFor(lock, seconds);
            elapsed = aoquad::monotonicSeconds() - start;
        }
        EXPECT_FALSE(woken);
        if (seconds > 0) {
            EXPECT_GE(elapsed, seconds - kTimerTick);
        }
    }
}

struct Flag {
    Mutex mutex;
    CondVar raised;
    bool up = false;
};

void raiseFlag(void *argument)
{
    auto &flag = *static_cast<Flag *>(argument);
    ScopedLock lock(flag.mutex);
    flag.up = true;
    flag.raised.notifyOne();
}

// Woken before its (long) timeout, a timed wait says so; timeouts too long
// for the system's own units wait as long as they can instead of
// overflowing into a short or an immediate wait.
TEST(CondVar, TimedWaitReportsAWakeUpBeforeTheTimeout)
{
    for (const double seconds : {30.0, 1e9, 1e300, HUGE_VAL}) {
        SCOPED_TRACE(seconds);
        Flag flag;
        Thread raiser;
        bool woken = false;
        {
            ScopedLock lock(flag.mutex);
            ASSERT_TRUE(raiser.start(&raiseFlag, &flag));
            while (!flag.up) woken = flag.raised.waitFor(lock, seconds);
        }
        raiser.join();
        EXPECT_TRUE(woken);
    }
}

void storeArgument(void *argument) { *static_cast<int *>(argument) = 42; }

TEST(Thread, RunsItsFunctionWithItsArgumentAndJoins)
{
    int result = 0;
    Thread thread;
    EXPECT_FALSE(thread.running());
    ASSERT_TRUE(thread.start(&storeArgument, &result));
    EXPECT_TRUE(thread.running());
    // One thread at a time per object.
    EXPECT_FALSE(thread.start(&storeArgument, &result));
    thread.join();
    EXPECT_FALSE(thread.running());
    EXPECT_EQ(result, 42);
    // Joined, it can run another.
    result = 0;
    ASSERT_TRUE(thread.start(&storeArgument, &result));
    thread.join();
    EXPECT_EQ(result, 42);
    thread.join();  // nothing left to join
}

TEST(Thread, ItsOwnerJoinsItWhenItGoes)
{
    int result = 0;
    {
        Thread thread;
        ASSERT_TRUE(thread.start(&storeArgument, &result));
    }
    EXPECT_EQ(result, 42);
}

TEST(Thread, RefusesNoFunction)
{
    Thread thread;
    EXPECT_FALSE(thread.start(nullptr, nullptr));
    EXPECT_FALSE(thread.running());
}

}  // namespace
