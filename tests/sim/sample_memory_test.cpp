// The sample memory of a cleared task's buffer: a buffer of at most 64 MiB
// stays as the one spare that the next task takes over (repeated playbacks
// of ordinary blocks reuse warm memory), a larger one goes back to the
// system at the clear (the largest buffer used to stay, 248 MB in a 32-bit
// host after blocks of 8,000,000 scans), and a reset frees the spare.
#include "sim_fixture.h"

#include <algorithm>

namespace {

constexpr std::uint64_t kSpareBytesMax = std::uint64_t{64} << 20;
constexpr std::uint64_t kBytesPerScan = 4 * sizeof(double);
constexpr std::uint64_t kPlayerBlock = 2000000;  // the console player's block: 64,000,000 bytes

class SampleMemory : public SimTest {
protected:
    // A task of `scans` scans with its buffer filled, in writes of at most
    // 1,000,000 scans so that a large one needs no block of its size here.
    TaskHandle filledTask(std::uint64_t scans, const char *name = "task1")
    {
        TaskHandle task = makeTimedTask(scans, 100000.0, name);
        const std::vector<double> part(4 * std::min<std::uint64_t>(scans, 1000000), 0.25);
        for (std::uint64_t done = 0; done < scans;) {
            const std::uint64_t n = std::min<std::uint64_t>(scans - done, part.size() / 4);
            EXPECT_EQ(DAQmxWriteAnalogF64(task, static_cast<int32>(n), 0, DAQmx_Val_WaitInfinitely,
                                          DAQmx_Val_GroupByScanNumber, part.data(), nullptr, nullptr),
                      0)
                << errorText();
            done += n;
        }
        return task;
    }
};

// Which side of the bound is kept at the clear; a reset frees either.
TEST_F(SampleMemory, ABufferWithinTheBoundIsKeptAtTheClearALargerOneGivenBack)
{
    struct Case {
        const char *what;
        std::uint64_t scans;
        bool kept;
    } const cases[] = {
        {"the console player's block", kPlayerBlock, true},
        {"exactly the bound", kSpareBytesMax / kBytesPerScan, true},
        {"one scan above the bound", kSpareBytesMax / kBytesPerScan + 1, false},
        {"the 32-bit host's blocks of 8,000,000 scans", 8000000, false},
    };
    for (const Case &c : cases) {
        for (const bool byReset : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (byReset ? ", reset" : ", clear"));
            ASSERT_EQ(daqmxsim_reset(), 0);
            ASSERT_EQ(daqmxsim_sample_bytes_held(), 0u);
            TaskHandle task = filledTask(c.scans);
            const std::uint64_t bytes = c.scans * kBytesPerScan;
            EXPECT_EQ(daqmxsim_sample_bytes_held(), bytes);
            if (byReset) {
                ASSERT_EQ(daqmxsim_reset(), 0);
                EXPECT_EQ(daqmxsim_sample_bytes_held(), 0u);
                continue;
            }
            ASSERT_EQ(DAQmxClearTask(task), 0);
            EXPECT_EQ(daqmxsim_sample_bytes_held(), c.kept ? bytes : 0u);
        }
    }
}

TEST_F(SampleMemory, TheNextTaskTakesOverTheSpareWithoutANewAllocation)
{
    // Playback after playback of the console player's block: one allocation.
    const std::uint64_t blockBytes = kPlayerBlock * kBytesPerScan;
    ASSERT_EQ(DAQmxClearTask(filledTask(kPlayerBlock)), 0);
    const unsigned long long allocated = daqmxsim_sample_bytes_allocated();
    for (const std::uint64_t scans : {kPlayerBlock, std::uint64_t{1000}}) {
        SCOPED_TRACE(scans);
        TaskHandle task = filledTask(scans);
        EXPECT_EQ(daqmxsim_sample_bytes_allocated(), allocated);
        EXPECT_EQ(daqmxsim_sample_bytes_held(), blockBytes);  // the spare is the task's now
        ASSERT_EQ(DAQmxClearTask(task), 0);
        EXPECT_EQ(daqmxsim_sample_bytes_held(), blockBytes);
    }

    // Two tasks at once: the second allocates its own, and only the larger
    // of the two buffers stays after both are cleared.
    TaskHandle first = filledTask(kPlayerBlock);
    TaskHandle second = filledTask(1000, "task2");
    EXPECT_EQ(daqmxsim_sample_bytes_held(), blockBytes + 1000 * kBytesPerScan);
    ASSERT_EQ(DAQmxClearTask(second), 0);
    ASSERT_EQ(DAQmxClearTask(first), 0);
    EXPECT_EQ(daqmxsim_sample_bytes_held(), blockBytes);

    // A task that needs more than the spare holds frees it before it grows.
    ASSERT_EQ(daqmxsim_reset(), 0);
    ASSERT_EQ(DAQmxClearTask(filledTask(1000)), 0);
    EXPECT_EQ(daqmxsim_sample_bytes_held(), 1000 * kBytesPerScan);
    TaskHandle larger = filledTask(kPlayerBlock);
    EXPECT_EQ(daqmxsim_sample_bytes_held(), blockBytes);
    ASSERT_EQ(DAQmxClearTask(larger), 0);
}

}  // namespace
