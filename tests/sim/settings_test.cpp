// The settings of the control API, and how a setting that cannot be used
// fails every driver call until it is replaced.
#include "sim_fixture.h"

#include <cmath>
#include <limits>

namespace {

using SettingsTest = SimTest;

TEST_F(SettingsTest, TimeScalesFromZeroToTheMaximumAreTaken)
{
    struct Case {
        double scale;
        int result;
    };
    const Case cases[] = {
        {0.0, 0},
        {1.0, 0},
        {1000.0, 0},
        {1000.5, -1},
        {1e308, -1},
        {std::numeric_limits<double>::infinity(), -1},
        {-0.5, -1},
        {std::nan(""), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(daqmxsim_set_time_scale(c.scale), c.result);
    }
    // A refused scale keeps the old one (1000): the generation still runs.
    TaskHandle task = makeTimedTask(10, 1000);
    ASSERT_EQ(write(task, ramp(10)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, 0.05), -200560);
}

}  // namespace
