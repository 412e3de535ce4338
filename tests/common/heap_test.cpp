#include "common/heap.h"
#include "common/pod_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Tracked {
    Tracked(int &lives, int value) : lives(lives), value(value) { ++lives; }
    ~Tracked() { --lives; }
    int &lives;
    int value;
};

TEST(Heap, MakesTheObjectFromItsArgumentsAndDestroysItOnce)
{
    int lives = 0;
    {
        aoquad::HeapPtr<Tracked> object = aoquad::makeHeap<Tracked>(lives, 5);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->value, 5);
        EXPECT_EQ(lives, 1);
        aoquad::HeapPtr<Tracked> moved = std::move(object);
        EXPECT_EQ(lives, 1);
    }
    EXPECT_EQ(lives, 0);
}

TEST(PodArray, GrowsRemovesInOrderAndRefusesWhatCannotBeAllocated)
{
    aoquad::PodArray<std::uint64_t> values;
    EXPECT_TRUE(values.empty());
    std::vector<std::uint64_t> expected;
    for (std::uint64_t i = 0; i < 1000; ++i) {
        ASSERT_TRUE(values.push(i * 3));
        expected.push_back(i * 3);
    }
    // The first, one in the middle and the last.
    for (const std::size_t at : {std::size_t{0}, std::size_t{500}, std::size_t{997}}) {
        values.removeAt(at);
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
    }
    EXPECT_EQ(std::vector<std::uint64_t>(values.begin(), values.end()), expected);

    // More bytes than the address space: refused before any allocation,
    // the values untouched.
    EXPECT_FALSE(values.reserve(SIZE_MAX / sizeof(std::uint64_t) + 1));
    EXPECT_EQ(std::vector<std::uint64_t>(values.begin(), values.end()), expected);

    values.clear();
    EXPECT_TRUE(values.empty());
    ASSERT_TRUE(values.push(9));
    EXPECT_EQ(values[0], 9u);
}

// A value of the array's own, pushed as the array grows: read before the
// values move, never from the memory they left.
TEST(PodArray, PushesItsOwnValueWhileGrowing)
{
    aoquad::PodArray<std::uint64_t> values;
    ASSERT_TRUE(values.push(7));
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(values.push(values[values.size() - 1]));
    EXPECT_EQ(std::vector<std::uint64_t>(values.begin(), values.end()),
              std::vector<std::uint64_t>(101, 7));
}

}  // namespace
