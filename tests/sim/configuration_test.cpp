// Channel lists, ranges, the sample clock and the done event's
// registration: what the driver accepts and how it refuses the rest.
#include "sim_fixture.h"

#include <cmath>

namespace {

// The first line of a -200077 error. FullTextOfARangeError is the test that compares it word for
// word; the table-driven tests look only at what follows it.
const std::string kBadValue = "Requested value is not a supported value for this property. The property value may "
                              "be invalid because it conflicts with another property.";

// Gives each test one empty task named "task1", the name that the expected error texts carry in
// their "Task Name" line.
class ConfigurationTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // null handle.
        ASSERT_EQ(DAQmxCreateTask("task1", &task_), 0);
    }
    // Dead after daqmxsim_reset(), which forgets every task. The tests that reset between cases
    // therefore create a local task and leave this one alone.
    TaskHandle task_ = nullptr;
};

// One accepted channel list and the indices (0 to 3) of the outputs its channels must drive.
struct ListCase {
    const char *list;
    std::vector<int> outputs;  // in list order
};

// A software-timed write of 0.1, 0.2, ... in channel order shows which
// output each channel drives.
TEST_F(ConfigurationTest, ChannelListsNameOutputsInOrder)
{
    // A range may count down: "ao3:1" gives 3, 2, 1. Items after the first may leave out the
    // module, blanks around commas are ignored, and letter case does not matter.
    const ListCase cases[] = {
        {ALL_OUTPUTS, {0, 1, 2, 3}},
        {MODULE "/ao2", {2}},
        {MODULE "/ao3:1", {3, 2, 1}},
        {MODULE "/ao0, " MODULE "/ao2", {0, 2}},
        {MODULE "/ao1,ao3 , ao0", {1, 3, 0}},
        {MODULE "/ao0:ao1", {0, 1}},
        {MODULE "/ao2:" MODULE "/ao3", {2, 3}},
        {"CDAQ1MOD1/AO0", {0}},
    };
    for (const ListCase &c : cases) {
        SCOPED_TRACE(c.list);
        // The reset forgets the previous case's task, so "task1" can be created again, and puts
        // the outputs back to 0, which the zeros in `expected` rely on.
        ASSERT_EQ(daqmxsim_reset(), 0);
        TaskHandle task = nullptr;
        ASSERT_EQ(DAQmxCreateTask("task1", &task), 0);
        ASSERT_EQ(DAQmxCreateAOVoltageChan(task, c.list, "", -1, 1, DAQmx_Val_Volts, ""), 0) << errorText();
        std::vector<double> values, expected(4, 0.0);
        // For outputs {3, 2, 1} this writes 0.1, 0.2, 0.3 and expects {0, 0.3, 0.2, 0.1}. The same
        // double goes into both vectors, so they can be compared exactly, without a tolerance.
        for (std::size_t i = 0; i < c.outputs.size(); ++i) {
            values.push_back(0.1 * static_cast<double>(i + 1));
            expected[c.outputs[i]] = values.back();
        }
        int32 written = 0;
        // The call is told one sample per channel and not how long the array is, so `values` must
        // hold one value for each channel in the list. `written` also counts per channel, hence 1
        // for every case.
        ASSERT_EQ(DAQmxWriteAnalogF64(task, 1, 1, 10, DAQmx_Val_GroupByScanNumber, values.data(), &written, nullptr), 0);
        EXPECT_EQ(written, 1);
        EXPECT_EQ(outputs(), expected);
    }
}

// One refused channel list. `details` holds the lines between the general message and the task
// name.
struct BadListCase {
    const char *list;
    int32 status;
    const char *details;
};

TEST_F(ConfigurationTest, BadChannelListsAddNothing)
{
    const std::string channel = "Physical channel specified does not exist on this device. Refer to the "
                                "documentation for channels available on this device.";
    // An unknown device gives -200220, an unknown channel -200170 and a repeated one -200489. A
    // "Device" line follows only where the item could be read as a channel of a known device:
    // "ao0:4" has one, "ao0:x" and the oversized number have none. A bad range is quoted whole,
    // and the empty item in "ao0,,ao1" is quoted as an empty name.
    const BadListCase cases[] = {
        {"cDAQ2Mod1/ao0", -200220, "Device Specified: cDAQ2Mod1"},
        {CHASSIS "Mod2/ao0", -200220, "Device Specified: " CHASSIS "Mod2"},
        {MODULE "/ao4", -200170, "Physical Channel Name: " MODULE "/ao4\nDevice: " MODULE},
        {MODULE "/ao0:4", -200170, "Physical Channel Name: " MODULE "/ao0:4\nDevice: " MODULE},
        {MODULE "/ai0", -200170, "Physical Channel Name: " MODULE "/ai0\nDevice: " MODULE},
        {CHASSIS "/ao0", -200170, "Physical Channel Name: " CHASSIS "/ao0\nDevice: " CHASSIS},
        {"", -200170, "Physical Channel Name: "},
        {"ao0", -200170, "Physical Channel Name: ao0"},
        {MODULE "/ao", -200170, "Physical Channel Name: " MODULE "/ao"},
        {MODULE "/ao0,,ao1", -200170, "Physical Channel Name: "},
        {MODULE "/ao0:x", -200170, "Physical Channel Name: " MODULE "/ao0:x"},
        {MODULE "/ao0:ai1", -200170, "Physical Channel Name: " MODULE "/ao0:ai1"},
        {MODULE "/ao99999999999", -200170, "Physical Channel Name: " MODULE "/ao99999999999"},
        {MODULE "/ao1, " MODULE "/ao1", -200489, "Channel Name: " MODULE "/ao1"},
    };
    // Every case uses the same task on purpose: a list that left even one channel behind would
    // make the call with all the outputs after the loop fail as a duplicate.
    for (const BadListCase &c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(DAQmxCreateAOVoltageChan(task_, c.list, "", -1, 1, DAQmx_Val_Volts, ""), c.status);
        const std::string text = errorText();
        // The newline before and the task name after pin `details` to whole lines, so an
        // unexpected extra "Device" line fails the test as well.
        EXPECT_NE(text.find(std::string("\n") + c.details + "\n\nTask Name: task1\n\nStatus Code: " +
                            std::to_string(c.status)),
                  std::string::npos)
            << text;
    }
    // Searching backwards from position 0 can match only at the start, which makes this a "starts
    // with" test. It reads the error of the last case, so the duplicate has to stay last in the
    // table.
    EXPECT_EQ(errorText().rfind("Specified channel cannot be added to the task", 0), 0u);
    // Nothing was added by any of them.
    EXPECT_EQ(DAQmxCreateAOVoltageChan(task_, ALL_OUTPUTS, "", -1, 1, DAQmx_Val_Volts, ""), 0);
    // A duplicate is refused across calls too, not just within one list: the line above has
    // already added ao0.
    EXPECT_EQ(DAQmxCreateAOVoltageChan(task_, MODULE "/ao0", "", -1, 1, DAQmx_Val_Volts, ""), -200489);
}

// One voltage range and the status it must give. `details` stays empty for an accepted range,
// whose error text is not read.
struct RangeCase {
    double min, max;
    int32 units;
    int32 status;
    const char *details;  // the lines after the message
};

TEST_F(ConfigurationTest, RangesBeyondTheModuleOrInvertedAreRefused)
{
    // The limits themselves are allowed: -10 to 10 passes. NaN needs its own row because it
    // compares false with both limits, so a plain "below or above" check would let it through.
    // Equal limits are refused like inverted ones, with -200082. Though all the outputs are
    // requested, the error names the first channel.
    const RangeCase cases[] = {
        {-10, 10, DAQmx_Val_Volts, 0, ""},
        {-1, 1, 10349, -200077, "Property: AO.VoltageUnits\nRequested Value: 10349"},
        {-10.5, 1, DAQmx_Val_Volts, -200077,
         "Property: AO.Min\nRequested Value: -10.5\nMaximum Value: 10\nMinimum Value: -10\nChannel Name: " MODULE "/ao0"},
        {-1, 11, DAQmx_Val_Volts, -200077,
         "Property: AO.Max\nRequested Value: 11\nMaximum Value: 10\nMinimum Value: -10\nChannel Name: " MODULE "/ao0"},
        {std::nan(""), 1, DAQmx_Val_Volts, -200077,
         "Property: AO.Min\nRequested Value: nan\nMaximum Value: 10\nMinimum Value: -10\nChannel Name: " MODULE "/ao0"},
        {1, 1, DAQmx_Val_Volts, -200082, "Minimum Value: 1\nMaximum Value: 1\nChannel Name: " MODULE "/ao0"},
        {2, -2, DAQmx_Val_Volts, -200082, "Minimum Value: 2\nMaximum Value: -2\nChannel Name: " MODULE "/ao0"},
    };
    for (const RangeCase &c : cases) {
        SCOPED_TRACE(c.details);
        ASSERT_EQ(daqmxsim_reset(), 0);
        TaskHandle task = nullptr;
        ASSERT_EQ(DAQmxCreateTask("task1", &task), 0);
        ASSERT_EQ(DAQmxCreateAOVoltageChan(task, ALL_OUTPUTS, "", c.min, c.max, c.units, ""), c.status);
        if (c.status == 0)
            continue;
        // Everything after the first line is compared exactly, so added, missing or reordered
        // lines all show up.
        const std::string text = errorText();
        EXPECT_EQ(text.substr(text.find('\n') + 1), std::string(c.details) + "\n\nTask Name: task1\n\nStatus Code: " +
                                                        std::to_string(c.status));
    }
    // Reads the error of the table's last case, which must therefore stay a -200082 one.
    EXPECT_EQ(errorText().rfind("Minimum is greater than or equal to the maximum.", 0), 0u);
}

TEST_F(ConfigurationTest, FullTextOfARangeError)
{
    // The text names ao2, the first channel of the range, and not "ao2:3" as it was passed.
    EXPECT_EQ(DAQmxCreateAOVoltageChan(task_, MODULE "/ao2:3", "", -20, 1, DAQmx_Val_Volts, ""), -200077);
    EXPECT_EQ(errorText(), taskError(kBadValue + "\nProperty: AO.Min\nRequested Value: -20\nMaximum Value: 10\n"
                                                 "Minimum Value: -10\nChannel Name: " MODULE "/ao2",
                                     "task1", -200077));
}

// One set of sample clock arguments and the status it must give; `details` is unused when that
// status is 0.
struct ClockCase {
    const char *source;
    double rate;
    int32 edge, mode;
    int32 status;
    const char *details;
};

TEST_F(ConfigurationTest, SampleClockSettings)
{
// A macro and not a constant, because the table joins it to neighbouring string literals, which
// works only with literals.
#define kRateRange "\nMaximum Value: 1e+05\nMinimum Value: 0.1"
    // Both ends of the rate range are accepted: 0.1 and 100000. Below it the status is -200077
    // with both limits in the text; above it, as at 100001, it is -200332 with the maximum alone.
    const ClockCase cases[] = {
        {"", 100000, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 0, ""},
        {"OnboardClock", 0.5, 10171, DAQmx_Val_ContSamps, 0, ""},
        {"", 0.1, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 0, ""},
        {"", 0, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, -200077, "Property: SampClk.Rate\nRequested Value: 0" kRateRange},
        {"", -5, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, -200077, "Property: SampClk.Rate\nRequested Value: -5" kRateRange},
        {"", std::nan(""), DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, -200077,
         "Property: SampClk.Rate\nRequested Value: nan" kRateRange},
        // Below the floor, a generation would last longer than any clock
        // holds, or for ever.
        {"", 0.09, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, -200077,
         "Property: SampClk.Rate\nRequested Value: 0.09" kRateRange},
        {"", 1e-6, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, -200077,
         "Property: SampClk.Rate\nRequested Value: 1e-06" kRateRange},
        {"", 5e-324, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, -200077,
         "Property: SampClk.Rate\nRequested Value: 5e-324" kRateRange},
        {"", 100001, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, -200332,
         "Property: SampClk.Rate\nRequested Value: 100001\nMaximum Value: 1e+05"},
        {"", 10, 3, DAQmx_Val_FiniteSamps, -200077, "Property: SampClk.ActiveEdge\nRequested Value: 3"},
        {"", 10, DAQmx_Val_Rising, 10179, -200077, "Property: SampQuant.SampMode\nRequested Value: 10179"},
        // Any source is taken here: the commit or the start routes it.
        {"PFI0", 10, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 0, ""},
    };
    // No reset is needed between cases: the timing of an idle task can be set again, after a
    // success or a refusal.
    for (const ClockCase &c : cases) {
        SCOPED_TRACE(c.details);
        ASSERT_EQ(DAQmxCfgSampClkTiming(task_, c.source, c.rate, c.edge, c.mode, 10), c.status);
        if (c.status == 0)
            continue;
        const std::string text = errorText();
        EXPECT_EQ(text.substr(text.find('\n') + 1), std::string(c.details) + "\n\nTask Name: task1\n\nStatus Code: " +
                                                        std::to_string(c.status));
    }
    // The table ends with an accepted case, so a fresh failure is made here to have a first line
    // to check.
    ASSERT_EQ(DAQmxCfgSampClkTiming(task_, "", 1e6, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 10), -200332);
    EXPECT_EQ(errorText().rfind("Specified sample rate is higher than the fastest rate supported by the device.\n", 0),
              0u);
#undef kRateRange
}

// Serves only as a callback that is not null. task_ is never started and the running task refuses
// the registration, so it does not get called.
int32 DAQMX_CALLBACK ignoreDone(TaskHandle, int32, void *) { return 0; }

TEST_F(ConfigurationTest, DoneEventRegistration)
{
    // The refused options value must leave nothing registered, or the next call would return
    // -200950 and not 0.
    EXPECT_EQ(DAQmxRegisterDoneEvent(task_, 1, ignoreDone, nullptr), -200077);
    EXPECT_EQ(DAQmxRegisterDoneEvent(task_, 0, ignoreDone, nullptr), 0);
    // Registering again is refused even with the same function; the old registration has to be
    // removed first.
    EXPECT_EQ(DAQmxRegisterDoneEvent(task_, 0, ignoreDone, nullptr), -200950);
    // A null callback unregisters, and then registering works again.
    EXPECT_EQ(DAQmxRegisterDoneEvent(task_, 0, nullptr, nullptr), 0);
    EXPECT_EQ(DAQmxRegisterDoneEvent(task_, 0, ignoreDone, nullptr), 0);

    // Stretches the generation to a thousand times its length, so that the task is sure to be
    // running during all the checks below.
    ASSERT_EQ(daqmxsim_set_time_scale(1000.0), 0);
    TaskHandle running = makeTimedTask(10, 10, "running");
    ASSERT_EQ(write(running, ramp(10)), 0);
    ASSERT_EQ(DAQmxStartTask(running), 0);
    EXPECT_EQ(DAQmxRegisterDoneEvent(running, 0, ignoreDone, nullptr), -200960);
    EXPECT_EQ(errorText(),
              taskError("Events cannot be registered or unregistered while the task is running.", "running", -200960));
    EXPECT_EQ(DAQmxRegisterDoneEvent(running, 0, nullptr, nullptr), -200960);
    // Nor can the task be reconfigured while it runs.
    EXPECT_EQ(DAQmxCfgOutputBuffer(running, 10), -200479);
    // These arguments would be accepted on an idle task, so the refusal can come only from the
    // task running.
    EXPECT_EQ(DAQmxCfgSampClkTiming(running, "", 10, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 10), -200479);
    EXPECT_EQ(DAQmxCreateAOVoltageChan(running, ALL_OUTPUTS, "", -1, 1, DAQmx_Val_Volts, ""), -200479);
}

}  // namespace
