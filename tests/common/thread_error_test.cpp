#include "common/cond_var.h"
#include "common/mutex.h"
#include "common/thread.h"
#include "common/thread_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

using aoquad::kThreadErrorTextSize;
using aoquad::ThreadError;

std::string cut(const std::string &text)
{
    char copy[kThreadErrorTextSize];
    aoquad::copyErrorText(copy, text.c_str());
    return copy;
}

// Cut to 2047 bytes, never inside a character: "é" is 2 bytes, "€" 3, "🎵" 4.
TEST(ThreadErrorText, IsCutToFitAtACharacterBoundary)
{
    const std::string a(kThreadErrorTextSize - 1, 'a');
    const struct {
        std::string text;
        std::size_t kept;
    } kCases[] = {
        {"", 0},
        {"short", 5},
        {a, a.size()},
        {a + "b", a.size()},
        {a + "é", a.size()},
        {a.substr(1) + "é", a.size() - 1},
        {a.substr(2) + "€", a.size() - 2},
        {a.substr(1) + "€", a.size() - 1},
        {a.substr(3) + "🎵", a.size() - 3},
        {a.substr(2) + "🎵", a.size() - 2},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(cut(c.text), c.text.substr(0, c.kept));
    }
    char copy[kThreadErrorTextSize] = "old";
    aoquad::copyErrorText(copy, nullptr);
    EXPECT_STREQ(copy, "");
}

// Each thread stores, then reads back once all have stored: it sees its own
// record, never another's, however many threads hold one at once (the
// Windows records were once a table for 64 threads). A new thread starts
// with none.
struct Gate {
    aoquad::Mutex mutex;
    aoquad::CondVar changed;
    int stored = 0;
};

struct Round {
    int index = 0;
    Gate *gate = nullptr;
    bool sawNoneFirst = false;
    bool sawItsOwn = false;
};
constexpr int kThreads = 120;

bool holdsItsOwn(const Round &round, const std::string &text)
{
    ThreadError error;
    aoquad::getThreadError(error);
    return error.status == -1000 - round.index && text == error.text;
}

void storeAndReadBack(void *argument)
{
    auto &round = *static_cast<Round *>(argument);
    ThreadError error;
    aoquad::getThreadError(error);
    round.sawNoneFirst = error.status == 0 && error.text[0] == '\0';
    const std::string text = "error of thread " + std::to_string(round.index);
    for (int k = 0; k < 20; ++k) {
        aoquad::setThreadError(-1000 - round.index, text.c_str());
        if (!holdsItsOwn(round, text))
            return;
    }
    {
        aoquad::ScopedLock lock(round.gate->mutex);
        ++round.gate->stored;
        round.gate->changed.notifyAll();
        // Bounded: a thread that could not be started never arrives.
        for (int waits = 0; round.gate->stored < kThreads && waits < 60; ++waits)
            round.gate->changed.waitFor(lock, 1.0);
    }
    round.sawItsOwn = holdsItsOwn(round, text);
}

TEST(ThreadError, IsKeptForEachThreadApart)
{
    const std::string mine(kThreadErrorTextSize - 1, 'm');
    aoquad::setThreadError(-7, mine.c_str());
    Gate gate;
    std::vector<Round> rounds(kThreads);
    std::vector<aoquad::Thread> threads(kThreads);
    for (int i = 0; i < kThreads; ++i) {
        rounds[i].index = i;
        rounds[i].gate = &gate;
        ASSERT_TRUE(threads[i].start(&storeAndReadBack, &rounds[i]));
    }
    for (auto &t : threads) t.join();
    for (const Round &r : rounds) {
        EXPECT_TRUE(r.sawNoneFirst) << r.index;
        EXPECT_TRUE(r.sawItsOwn) << r.index;
    }
    ThreadError error;
    aoquad::getThreadError(error);
    EXPECT_EQ(error.status, -7);
    EXPECT_EQ(error.text, mine);
    aoquad::clearThreadError();
    aoquad::getThreadError(error);
    EXPECT_EQ(error.status, 0);
    EXPECT_STREQ(error.text, "");
}

#if defined(_WIN32)
// The blocks of the process heap that could be a thread's record.
std::size_t recordsOnTheHeap()
{
    const HANDLE heap = GetProcessHeap();
    std::size_t count = 0;
    HeapLock(heap);
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heap, &entry))
        if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0 && entry.cbData >= sizeof(ThreadError) &&
            entry.cbData < sizeof(ThreadError) + 16)
            ++count;
    HeapUnlock(heap);
    return count;
}

void storeOne(void *) { aoquad::setThreadError(-1, "a thread that ends"); }

// A record lives as long as its thread: 300 threads that stored one and
// ended leave none behind.
TEST(ThreadError, TheRecordOfAThreadThatEndedIsFreed)
{
    aoquad::setThreadError(-1, "made the slot");
    const std::size_t before = recordsOnTheHeap();
    for (int i = 0; i < 300; ++i) {
        aoquad::Thread thread;
        ASSERT_TRUE(thread.start(&storeOne, nullptr));
        thread.join();
    }
    EXPECT_LE(recordsOnTheHeap(), before + 2);
    aoquad::clearThreadError();
    EXPECT_LE(recordsOnTheHeap(), before + 1);
}
#endif

}  // namespace
