// Software-timed tasks: writes that set the outputs at once, all or
// nothing, with auto-start or after an explicit start.
#include "sim_fixture.h"

namespace {

// Takes four levels per scan, in channel order, so eight values are two scans. Auto-start is on
// unless a test turns it off.
int32 writeLevels(TaskHandle task, const std::vector<double> &levels, bool32 auto_start = 1, int32 *written = nullptr)
{
    return DAQmxWriteAnalogF64(task, static_cast<int32>(levels.size() / 4), auto_start, 10.0,
                               DAQmx_Val_GroupByScanNumber, levels.data(), written, nullptr);
}

int32 DAQMX_CALLBACK ignoreDone(TaskHandle, int32, void *) { return 0; }

using SinglePointTest = SimTest;

// The library's open, writes and close.
TEST_F(SinglePointTest, WritesSetAllFourOutputsAtOnce)
{
    TaskHandle task = makeTask();
    int32 written = 0;
    // The count is in scans per channel, so four values report 1.
    ASSERT_EQ(writeLevels(task, {0.0, 0.0, 0.0, 0.0}, 1, &written), 0);
    EXPECT_EQ(written, 1);
    EXPECT_EQ(outputs(), (std::vector<double>{0, 0, 0, 0}));
    ASSERT_EQ(DAQmxStartTask(task), 0);
    ASSERT_EQ(writeLevels(task, {0.1, 0.1, 0.1, 0.1}), 0);
    EXPECT_EQ(outputs(), (std::vector<double>{0.1, 0.1, 0.1, 0.1}));
    // Without auto-start this write works only because the task was started explicitly above.
    ASSERT_EQ(writeLevels(task, {0.1, -0.2, 0.3, -0.4}, 0), 0);
    EXPECT_EQ(outputs(), (std::vector<double>{0.1, -0.2, 0.3, -0.4}));
    EXPECT_EQ(DAQmxStopTask(task), 0);
    EXPECT_EQ(DAQmxClearTask(task), 0);
    // The outputs hold their last levels after the task is gone.
    EXPECT_EQ(outputs(), (std::vector<double>{0.1, -0.2, 0.3, -0.4}));
}

TEST_F(SinglePointTest, AValueOutsideItsRangeRefusesTheWholeWrite)
{
    TaskHandle task = makeTask();
    ASSERT_EQ(writeLevels(task, {0.5, 0.5, 0.5, 0.5}), 0);
    // Starts at 7 so that the 0 checked below must have been stored by the refused call.
    int32 written = 7;
    // Only ao2 is out of range, at 1.5 against a maximum of 1. The other three values are valid,
    // yet their outputs must stay at 0.5 too.
    EXPECT_EQ(writeLevels(task, {0.2, 0.2, 1.5, 0.2}, 1, &written), -200561);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(errorText(), taskError("Attempted writing analog data that is too large or too small.\nChannel Name: " MODULE
                                     "/ao2\nRequested Value: 1.5\nMaximum Value: 1\nMinimum Value: -1",
                                     "task1", -200561));
    EXPECT_EQ(outputs(), (std::vector<double>{0.5, 0.5, 0.5, 0.5}));
    // The range is the one the channels were created with, inclusive.
    EXPECT_EQ(writeLevels(task, {-1.0, 1.0, -1.0, 1.0}), 0);
    // This is the nearest double below -1, so the limit is applied with no tolerance.
    EXPECT_EQ(writeLevels(task, {0, 0, 0, -1.0000000000000002}), -200561);
}

TEST_F(SinglePointTest, AutoStartRules)
{
    TaskHandle task = makeTask();
    // The task is neither started nor allowed to start itself, so the write is refused and the
    // outputs keep the zeros left by the reset in SetUp.
    EXPECT_EQ(writeLevels(task, {0.1, 0.1, 0.1, 0.1}, 0), -200846);
    EXPECT_EQ(outputs(), (std::vector<double>{0, 0, 0, 0}));
    ASSERT_EQ(DAQmxRegisterDoneEvent(task, 0, ignoreDone, nullptr), 0);
    EXPECT_EQ(writeLevels(task, {0.1, 0.1, 0.1, 0.1}), -200985);
    EXPECT_EQ(errorText(), taskError("Auto-start cannot be used while an event is registered on the task. Start the "
                                     "task explicitly, or unregister the event.",
                                     "task1", -200985));
    // A null callback unregisters the done event, which makes auto-start usable again.
    ASSERT_EQ(DAQmxRegisterDoneEvent(task, 0, nullptr, nullptr), 0);
    // An auto-started write returns the task to where it was: not running,
    // so it can still be configured.
    ASSERT_EQ(writeLevels(task, {0.1, 0.1, 0.1, 0.1}), 0);
    EXPECT_EQ(DAQmxRegisterDoneEvent(task, 0, ignoreDone, nullptr), 0);
}

TEST_F(SinglePointTest, SeveralScansLeaveTheLastOnTheOutputsInEitherLayout)
{
    TaskHandle task = makeTask();
    ASSERT_EQ(DAQmxStartTask(task), 0);
    // Grouped by scan, the first four values are scan 0 and the last four scan 1, so 0.5 to 0.8
    // remain on the outputs.
    const double by_scan[8] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8};
    ASSERT_EQ(DAQmxWriteAnalogF64(task, 2, 0, 10, DAQmx_Val_GroupByScanNumber, by_scan, nullptr, nullptr), 0);
    EXPECT_EQ(outputs(), (std::vector<double>{0.5, 0.6, 0.7, 0.8}));
    // Grouped by channel, each neighbouring pair belongs to one output: ao0 gets 0.1 and then
    // -0.1, ao1 gets 0.2 and then -0.2. The second of each pair remains, hence the four negative
    // levels. Reading this array in the other layout would leave 0.3, -0.3, 0.4, -0.4, so a mix-up
    // cannot pass.
    const double by_channel[8] = {0.1, -0.1, 0.2, -0.2, 0.3, -0.3, 0.4, -0.4};
    ASSERT_EQ(DAQmxWriteAnalogF64(task, 2, 0, 10, DAQmx_Val_GroupByChannel, by_channel, nullptr, nullptr), 0);
    EXPECT_EQ(outputs(), (std::vector<double>{-0.1, -0.2, -0.3, -0.4}));
    // No scans, no change.
    ASSERT_EQ(DAQmxWriteAnalogF64(task, 0, 0, 10, DAQmx_Val_GroupByChannel, by_channel, nullptr, nullptr), 0);
    EXPECT_EQ(outputs(), (std::vector<double>{-0.1, -0.2, -0.3, -0.4}));
}

}  // namespace
