#include "common/thread.h"
#include "common/thread_error.h"
#include "common/thread_error_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using aoquad::kThreadErrorTextSize;
using aoquad::ThreadError;
using aoquad::ThreadErrorTable;
using aoquad::ThreadKey;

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

ThreadError read(ThreadErrorTable<3> &table, ThreadKey key)
{
    ThreadError error;
    table.get(key, error);
    return error;
}

TEST(ThreadErrorTable, KeepsOneRecordPerThreadAndNoneForAReusedId)
{
    ThreadErrorTable<3> table;
    EXPECT_EQ(read(table, {1, 10}).status, 0);
    table.set({1, 10}, -200, "first");
    table.set({2, 20}, -300, "second");
    table.set({1, 10}, -201, "first again");
    EXPECT_EQ(read(table, {1, 10}).status, -201);
    EXPECT_STREQ(read(table, {1, 10}).text, "first again");
    EXPECT_EQ(read(table, {2, 20}).status, -300);
    // Thread 1 ended and a new thread got its id: it has no record.
    const ThreadError reused = read(table, {1, 11});
    EXPECT_EQ(reused.status, 0);
    EXPECT_STREQ(reused.text, "");
    table.clear({1, 10});
    EXPECT_EQ(read(table, {1, 10}).status, 0);
    EXPECT_EQ(read(table, {2, 20}).status, -300);
}

// Full, the table replaces the record stored longest ago; a cleared place
// is taken first.
TEST(ThreadErrorTable, WhenFullReplacesTheRecordStoredLongestAgo)
{
    ThreadErrorTable<3> table;
    table.set({1, 1}, -1, "one");
    table.set({2, 2}, -2, "two");
    table.set({3, 3}, -3, "three");
    table.set({1, 1}, -11, "one again");  // now 2 is the oldest
    table.set({4, 4}, -4, "four");
    EXPECT_EQ(read(table, {2, 2}).status, 0);
    EXPECT_EQ(read(table, {1, 1}).status, -11);
    EXPECT_EQ(read(table, {3, 3}).status, -3);
    EXPECT_EQ(read(table, {4, 4}).status, -4);

    table.clear({4, 4});
    table.set({5, 5}, -5, "five");
    EXPECT_EQ(read(table, {3, 3}).status, -3);
    EXPECT_EQ(read(table, {5, 5}).status, -5);
}

// Each thread stores, then reads back once all have stored: it sees its own
// record, never another's. A new thread starts with none.
struct Round {
    int index = 0;
    bool sawNoneFirst = false;
    bool sawItsOwn = false;
};
constexpr int kThreads = 8;

void storeAndReadBack(void *argument)
{
    auto &round = *static_cast<Round *>(argument);
    ThreadError error;
    aoquad::getThreadError(error);
    round.sawNoneFirst = error.status == 0 && error.text[0] == '\0';
    const std::string text = "error of thread " + std::to_string(round.index);
    for (int k = 0; k < 200; ++k) {
        aoquad::setThreadError(-1000 - round.index, text.c_str());
        aoquad::getThreadError(error);
        if (error.status != -1000 - round.index || text != error.text)
            return;
    }
    round.sawItsOwn = true;
}

TEST(ThreadError, IsKeptForEachThreadApart)
{
    const std::string mine(kThreadErrorTextSize - 1, 'm');
    aoquad::setThreadError(-7, mine.c_str());
    Round rounds[kThreads];
    aoquad::Thread threads[kThreads];
    for (int i = 0; i < kThreads; ++i) {
        rounds[i].index = i;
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

}  // namespace
