// The keyboard pulse test closes its own single-point task on the way out,
// so that later playbacks and opens in the same process work; the outputs
// keep the levels last written until a device reset sets them to 0 V.
#define AOQUAD_NO_MAIN
#include "aoquad.h"
#include "simulated_chassis.h"

#include <string>
#include <vector>

namespace {

class KeyboardTestClose : public SimulatedChassis {
protected:
    int count(const std::string &prefix) const
    {
        return static_cast<int>(linesStartingWith(traceLines(), prefix).size());
    }
};

TEST_F(KeyboardTestClose, LeavesNoTaskAndTheLastLevelsOnTheOutputs)
{
    // Twice: the second run would find the first one's task still open.
    for (int round = 0; round < 2; ++round) {
        int32 result = -1;
        run([&] { result = testPTP(); }, "yyn");
        EXPECT_EQ(result, 0);
        EXPECT_EQ(liveTasks(), 0);
        EXPECT_EQ(outputs(), (std::vector<double>{0.1, 0.1, 0.1, 0.1}));
        EXPECT_EQ(traceLines().back().rfind("DAQmxClearTask(", 0), 0u);
    }
    const double levels[4] = {0.2, 0.2, 0.2, 0.2};
    TaskHandle task = nullptr;
    run([&] { task = aoquad_play_4ch_init_ptp(0.0, levels); });
    ASSERT_NE(task, nullptr);
    int32 closed = -1;
    run([&] { closed = aoquad_play_4ch_stop_ptp(task); });
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(outputs(), (std::vector<double>{0.2, 0.2, 0.2, 0.2}));
    // The block player ends with a device reset, which sets 0 V.
    const std::vector<double> ch(4, 0.3);
    int32 played = -1;
    run([&] { played = aoquad_play_4ch(ch.data(), ch.data(), ch.data(), ch.data(), 4, 1000.0, 2); });
    EXPECT_EQ(played, 0);
    EXPECT_EQ(outputs(), (std::vector<double>{0.0, 0.0, 0.0, 0.0}));
}

// A failed open returns handle 0: there is nothing to close.
TEST_F(KeyboardTestClose, ClosesNothingAfterAFailedOpen)
{
    failWith("DAQmxCreateTask=-200089");
    run([] { testPTP(); }, "\nn");
    EXPECT_EQ(count("DAQmxStopTask("), 0);
    EXPECT_EQ(count("DAQmxClearTask("), 0);
}

// A failed pulse has already cleared the task: it is not closed twice, so
// no second error and no second prompt.
TEST_F(KeyboardTestClose, ClosesNothingTwiceAfterAFailedPulse)
{
    failWith("DAQmxWriteAnalogF64#2=-200561");
    const std::string out = run([] { testPTP(); }, "yy\nn");
    EXPECT_EQ(count("DAQmxClearTask("), 1);
    EXPECT_EQ(out.find("DAQmx Error: "), out.rfind("DAQmx Error: "));
    EXPECT_EQ(unreadInput(), "");
    EXPECT_EQ(liveTasks(), 0);
}

}  // namespace
