// The sample memory of a task's buffer goes back when the task is cleared
// or the chassis reset: a host that plays large blocks keeps none of it
// between playbacks (the largest buffer used to stay, 248 MB in a 32-bit
// host after blocks of 8,000,000 scans).
#include "sim_fixture.h"

namespace {

using SampleMemory = SimTest;

constexpr std::uint64_t kScans = 1000000;  // 32 MB of samples

TEST_F(SampleMemory, IsGivenBackWhenTheTaskIsClearedOrTheChassisReset)
{
    const std::vector<double> block(4 * kScans, 0.25);
    ASSERT_EQ(daqmxsim_sample_bytes_held(), 0u);
    for (const bool byReset : {false, true}) {
        SCOPED_TRACE(byReset ? "reset" : "clear");
        TaskHandle task = makeTimedTask(kScans, 100000.0);
        ASSERT_EQ(write(task, block), 0) << errorText();
        EXPECT_GE(daqmxsim_sample_bytes_held(), block.size() * sizeof(double));
        // A second task's buffer is its own.
        TaskHandle other = makeTimedTask(kScans / 2, 100000.0, "other");
        ASSERT_EQ(write(other, std::vector<double>(block.begin(), block.begin() + 4 * kScans / 2)),
                  0)
            << errorText();
        EXPECT_GE(daqmxsim_sample_bytes_held(), 3 * block.size() * sizeof(double) / 2);
        if (byReset) {
            ASSERT_EQ(daqmxsim_reset(), 0);
        } else {
            ASSERT_EQ(DAQmxClearTask(task), 0);
            EXPECT_GE(daqmxsim_sample_bytes_held(), block.size() * sizeof(double) / 2);
            EXPECT_LT(daqmxsim_sample_bytes_held(), block.size() * sizeof(double));
            ASSERT_EQ(DAQmxClearTask(other), 0);
        }
        EXPECT_EQ(daqmxsim_sample_bytes_held(), 0u);
    }
}

}  // namespace
