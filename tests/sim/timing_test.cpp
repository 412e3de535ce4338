// A task's sample clock: the rates the timebase can make, the timing
// attributes read, set and reset, and the clock's source, which is routed
// (and refused when the chassis has no such terminal) at the commit or the
// start.
#include "sim_fixture.h"

#include "daqmx_timing_api.h"

#include <cstring>

namespace {

// Checks how a task's sample clock is set, coerced, refused and routed, by calling the driver's
// functions and reading back what they left. The helpers each read one kind of attribute in the
// type its variadic call needs; a failed read is recorded and a telltale value returned, so the
// test goes on. A typical test makes a task, changes its clock through DAQmxCfgSampClkTiming or
// DAQmxSetTimingAttribute, then compares the value read, the status and the error text.
// errorText() gives the latest failure, so it must be compared before another call fails.
double rateOf(TaskHandle task)
{
    float64 rate = -1;
    EXPECT_EQ(DAQmxGetTimingAttribute(task, DAQmx_SampClk_Rate, &rate), 0) << errorText();
    return rate;
}

// Only for attributes that are int32: the variadic call writes through the pointer in the
// attribute's own type. The samples per channel are a uInt64 and the rates a float64, so the tests
// read those into variables of their own type.
int32 intOf(TaskHandle task, int32 id)
{
    int32 value = -1;
    EXPECT_EQ(DAQmxGetTimingAttribute(task, id, &value), 0) << errorText();
    return value;
}

// The buffer's size follows the pointer in the variadic list, where nothing converts it; the cast
// to uInt32 matters because sizeof gives a size_t, which is wider on 64-bit builds.
std::string sourceOf(TaskHandle task)
{
    char text[64] = "";
    EXPECT_EQ(DAQmxGetTimingAttribute(task, DAQmx_SampClk_Src, text, uInt32{sizeof text}), 0) << errorText();
    return text;
}

// The common head of the -200452 texts; a test appends the line that names the property.
const std::string kNotApplicable = "Specified property is not supported by the device or is not applicable to the "
                                   "task.";

using TimingTest = SimTest;

// Both ways of setting a rate must coerce alike. The rates are compared exactly, so an expected
// value is written as the same division: 44,100 asked gives N = 1814 and runs at 80e6 / 1814,
// about 44,101.4.
TEST_F(TimingTest, TheClockRunsAtTheTimebaseOverTheNearestWholeDivisor)
{
    struct Case {
        double asked, runs;
    };
    // 80 MHz / N, N = 80 MHz / rate rounded, halves up.
    const Case cases[] = {
        {100000, 100000},  // rates that divide 80 MHz are what they were
        {10000, 10000},
        {1000, 1000},
        {0.1, 0.1},
        {44100, 80e6 / 1814},           // N = 1814.06
        {48000, 80e6 / 1667},           // N = 1666.67
        {3, 80e6 / 26666667},           // N = 26666666.67
        {63974.410235905634, 80e6 / 1251},  // N = 1250.5 exactly: up
    };
    TaskHandle task = makeTask();
    // One task is configured again for each case. The order matters at the end: the last case
    // leaves 80e6 / 1251, which the check after the refused rates expects to find still there.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.asked);
        ASSERT_EQ(DAQmxCfgSampClkTiming(task, "", c.asked, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 10), 0);
        EXPECT_EQ(rateOf(task), c.runs);
        ASSERT_EQ(DAQmxSetTimingAttribute(task, DAQmx_SampClk_Rate, c.asked), 0) << errorText();
        EXPECT_EQ(rateOf(task), c.runs);
    }
    // The most rate is checked before the coercion: 100,062.5 scans/s
    // would run at 100,000, but it is more than the module makes.
    const double above = 80e6 / 799.5;
    EXPECT_EQ(DAQmxCfgSampClkTiming(task, "", above, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 10), -200332);
    // The text compared next comes from this call. It quotes the rate as asked, with all its
    // digits, not the coerced one.
    EXPECT_EQ(DAQmxSetTimingAttribute(task, DAQmx_SampClk_Rate, above), -200332);
    EXPECT_EQ(errorText(), taskError("Specified sample rate is higher than the fastest rate supported by the "
                                     "device.\nProperty: SampClk.Rate\nRequested Value: 100062.53908692933\n"
                                     "Maximum Value: 1e+05",
                                     "task1", -200332));
    EXPECT_EQ(rateOf(task), 80e6 / 1251);  // unchanged
}

// Follows the settable attributes through default, set, read and reset on one task that was made
// with 100 samples at 1000 scans/s.
TEST_F(TimingTest, EveryTimingAttributeReadsAndTheSettableOnesReadBackAndReset)
{
    TaskHandle task = makeTimedTask(100, 1000);
    float64 most = 0;
    ASSERT_EQ(DAQmxGetTimingAttribute(task, DAQmx_SampClk_MaxRate, &most), 0);
    EXPECT_EQ(most, 100000.0);
    EXPECT_EQ(intOf(task, DAQmx_SampTimingType), DAQmx_Val_SampClk);
    EXPECT_EQ(intOf(task, DAQmx_SampClk_ActiveEdge), DAQmx_Val_Rising);
    EXPECT_EQ(sourceOf(task), "OnboardClock");

    // Values must have the attribute's exact type, for a variadic call converts nothing: 2000.0 is
    // a double, and a plain 2000 would be passed as an int.
    ASSERT_EQ(DAQmxSetTimingAttribute(task, DAQmx_SampClk_Rate, 2000.0), 0) << errorText();
    ASSERT_EQ(DAQmxSetTimingAttribute(task, DAQmx_SampQuant_SampMode, DAQmx_Val_ContSamps), 0) << errorText();
    // A uInt64 in the variadic list, beyond 32 bits.
    ASSERT_EQ(DAQmxSetTimingAttribute(task, DAQmx_SampQuant_SampPerChan, uInt64{5000000000}), 0) << errorText();
    ASSERT_EQ(DAQmxSetTimingAttribute(task, DAQmx_SampClk_ActiveEdge, DAQmx_Val_Falling), 0) << errorText();
    // A terminal is accepted here as a mere name, since nothing is routed until the task is
    // committed or started.
    ASSERT_EQ(DAQmxSetTimingAttribute(task, DAQmx_SampClk_Src, "/" CHASSIS "/PFI0"), 0) << errorText();
    EXPECT_EQ(rateOf(task), 2000.0);
    EXPECT_EQ(intOf(task, DAQmx_SampQuant_SampMode), DAQmx_Val_ContSamps);
    uInt64 samples = 0;
    ASSERT_EQ(DAQmxGetTimingAttribute(task, DAQmx_SampQuant_SampPerChan, &samples), 0);
    EXPECT_EQ(samples, 5000000000u);
    EXPECT_EQ(intOf(task, DAQmx_SampClk_ActiveEdge), DAQmx_Val_Falling);
    EXPECT_EQ(sourceOf(task), "/" CHASSIS "/PFI0");
    // The onboard clock is recognised whatever its case, and reads back in the driver's spelling.
    ASSERT_EQ(DAQmxSetTimingAttribute(task, DAQmx_SampClk_Src, "onboardclock"), 0) << errorText();
    EXPECT_EQ(sourceOf(task), "OnboardClock");

    // A reset restores the driver's default (rate and total: the
    // simulator's model).
    for (int32 id : {DAQmx_SampClk_Rate, DAQmx_SampQuant_SampMode, DAQmx_SampQuant_SampPerChan,
                     DAQmx_SampClk_ActiveEdge, DAQmx_SampClk_Src})
        ASSERT_EQ(DAQmxResetTimingAttribute(task, id), 0) << errorText();
    EXPECT_EQ(rateOf(task), 1000.0);
    EXPECT_EQ(intOf(task, DAQmx_SampQuant_SampMode), DAQmx_Val_FiniteSamps);
    ASSERT_EQ(DAQmxGetTimingAttribute(task, DAQmx_SampQuant_SampPerChan, &samples), 0);
    // The reset goes to the default of 1000, not back to the 100 the task was configured with.
    EXPECT_EQ(samples, 1000u);
    EXPECT_EQ(intOf(task, DAQmx_SampClk_ActiveEdge), DAQmx_Val_Rising);
    EXPECT_EQ(sourceOf(task), "OnboardClock");

    // A software-timed task says only that it is one.
    TaskHandle software = makeTask("software");
    EXPECT_EQ(intOf(software, DAQmx_SampTimingType), DAQmx_Val_OnDemand);
    ASSERT_EQ(DAQmxGetTimingAttribute(software, DAQmx_SampClk_MaxRate, &most), 0);
    // The most rate comes from the modules, so it can be read without a sample clock.
    EXPECT_EQ(most, 100000.0);
}

// A task's most rate is the lowest of its modules': 25,000 scans/s once it
// has a channel of an NI 9264, checked before the coercion.
TEST_F(TimingTest, TheMostRateIsTheLowestOfTheTasksModules)
{
    // Replaces the fixture's devices with a chassis that holds two kinds of module, so that one
    // task can span both.
    ASSERT_EQ(daqmxsim_set_devices(CHASSIS "=cDAQ-9178;" MODULE "=NI 9263;" CHASSIS "Mod2=NI 9264"), 0);
    TaskHandle task = makeTaskOn("task1", MODULE "/ao0");
    float64 most = 0;
    ASSERT_EQ(DAQmxGetTimingAttribute(task, DAQmx_SampClk_MaxRate, &most), 0);
    EXPECT_EQ(most, 100000.0);
    ASSERT_EQ(DAQmxCreateAOVoltageChan(task, CHASSIS "Mod2/ao0:15", "", -10, 10, DAQmx_Val_Volts, ""), 0);
    ASSERT_EQ(DAQmxGetTimingAttribute(task, DAQmx_SampClk_MaxRate, &most), 0);
    EXPECT_EQ(most, 25000.0);
    // 80 MHz / 25,000.5 is 3199.94, which would round to 3200 and run at an allowed 25,000; the
    // refusal shows that the asked rate is what is compared.
    EXPECT_EQ(DAQmxCfgSampClkTiming(task, "", 25000.5, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 10), -200332);
    // The opposite case: 24,999 is below the limit, its divisor 3200.13 rounds to 3200, and the
    // clock runs exactly at the limit.
    ASSERT_EQ(DAQmxCfgSampClkTiming(task, "", 24999, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 10), 0);
    EXPECT_EQ(rateOf(task), 25000.0);  // 80 MHz / 3200
}

TEST_F(TimingTest, TimingAttributesRefuseWhatTheClockCannotTake)
{
    TaskHandle task = makeTimedTask(100, 1000);
    // Too low a rate has another status than too high a one (-200077, not -200332), and its text
    // gives both limits.
    EXPECT_EQ(DAQmxSetTimingAttribute(task, DAQmx_SampClk_Rate, 0.05), -200077);
    EXPECT_EQ(errorText(), taskError("Requested value is not a supported value for this property. The property "
                                     "value may be invalid because it conflicts with another property.\nProperty: "
                                     "SampClk.Rate\nRequested Value: 0.05\nMaximum Value: 1e+05\nMinimum Value: 0.1",
                                     "task1", -200077));
    EXPECT_EQ(DAQmxSetTimingAttribute(task, DAQmx_SampQuant_SampMode, 10179), -200077);
    EXPECT_EQ(DAQmxSetTimingAttribute(task, DAQmx_SampClk_ActiveEdge, 3), -200077);
    // Read only.
    for (int32 id : {DAQmx_SampTimingType, DAQmx_SampClk_MaxRate}) {
        EXPECT_EQ(DAQmxResetTimingAttribute(task, id), -200452);
        // The choice is between whole calls, not between values: a conditional over an int and a
        // double would turn both into a double, the wrong type for SampTimingType. MaxRate comes
        // last in the loop, so the text checked after it names that property.
        EXPECT_EQ(id == DAQmx_SampTimingType ? DAQmxSetTimingAttribute(task, id, DAQmx_Val_SampClk)
                                             : DAQmxSetTimingAttribute(task, id, 5.0),
                  -200452);
    }
    EXPECT_EQ(errorText(), taskError(kNotApplicable + "\nProperty: SampClk.MaxRate", "task1", -200452));
    // An unknown attribute has its own status, apart from that of a known one that cannot be set.
    EXPECT_EQ(DAQmxResetTimingAttribute(task, 0x7777), -200197);
    // A task without a sample clock has none to set.
    TaskHandle software = makeTask("software");
    EXPECT_EQ(DAQmxSetTimingAttribute(software, DAQmx_SampClk_Rate, 10.0), -200452);
    EXPECT_EQ(DAQmxResetTimingAttribute(software, DAQmx_SampClk_Rate), -200452);
    EXPECT_EQ(errorText(), taskError(kNotApplicable + "\nProperty: SampClk.Rate", "software", -200452));
    // Nor does a running task change its clock.
    ASSERT_EQ(daqmxsim_set_time_scale(1000.0), 0);
    ASSERT_EQ(write(task, ramp(100)), 0);
    // At time scale 1000 the 100 scans at 1 kHz last 0.1 s * 1000 = 100 s, so the task is still
    // running during the calls below.
    ASSERT_EQ(DAQmxStartTask(task), 0);
    EXPECT_EQ(DAQmxSetTimingAttribute(task, DAQmx_SampClk_Rate, 10.0), -200557);
    EXPECT_EQ(DAQmxResetTimingAttribute(task, DAQmx_SampClk_Src), -200557);
    EXPECT_EQ(errorText(), taskError("Specified property cannot be set while the task is running. Set the property "
                                     "prior to starting the task, or stop the task prior to setting the property."
                                     "\nProperty: SampClk.Src",
                                     "task1", -200557));
    // Reading stays allowed while the task runs, and the refused calls have left the rate alone.
    EXPECT_EQ(rateOf(task), 1000.0);
}

// With no output buffer configured, the total sets the buffer's size. The free space tells whether
// the written samples survived a change.
TEST_F(TimingTest, ATotalThatSizesTheBufferDropsWhatWasWrittenWhenItChanges)
{
    TaskHandle task = makeTask();
    ASSERT_EQ(DAQmxCfgSampClkTiming(task, "", 1000, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 10), 0);
    ASSERT_EQ(write(task, ramp(10)), 0);
    // The rate and the mode keep the buffer; so does the same total.
    ASSERT_EQ(DAQmxSetTimingAttribute(task, DAQmx_SampClk_Rate, 2000.0), 0);
    ASSERT_EQ(DAQmxSetTimingAttribute(task, DAQmx_SampQuant_SampPerChan, uInt64{10}), 0);
    // Starts at a value no check expects, so the 0 must come from the call.
    uInt32 space = 99;
    ASSERT_EQ(DAQmxGetWriteSpaceAvail(task, &space), 0);
    EXPECT_EQ(space, 0u);
    ASSERT_EQ(DAQmxSetTimingAttribute(task, DAQmx_SampQuant_SampPerChan, uInt64{20}), 0);
    ASSERT_EQ(DAQmxGetWriteSpaceAvail(task, &space), 0);
    // 20 free, not 10: the buffer has grown and the ten samples written before are gone, which is
    // why the start then finds nothing to generate.
    EXPECT_EQ(space, 20u);
    EXPECT_EQ(DAQmxStartTask(task), -200462);
}

// The sample clock's source is any name at configuration; the commit and
// the start route it, and a chassis without that terminal (a cDAQ-9181
// has none) refuses it there. Put right, the task starts.
TEST_F(TimingTest, AClockSourceTheChassisHasNotGotIsRefusedAtTheCommitOrTheStart)
{
    const std::string kNoTerminal = "Source terminal to be routed could not be found on the device.";
    TaskHandle task = makeTask();
    ASSERT_EQ(DAQmxCfgSampClkTiming(task, "PFI0", 1000, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 10), 0);
    ASSERT_EQ(write(task, ramp(10)), 0);
    // Verifying passes, because it does not route the clock; reserving, committing and starting
    // do.
    EXPECT_EQ(DAQmxTaskControl(task, DAQmx_Val_Task_Verify), 0);
    EXPECT_EQ(DAQmxTaskControl(task, DAQmx_Val_Task_Commit), -89120);
    EXPECT_EQ(errorText(), taskError(kNoTerminal + "\nProperty: SampClk.Src\nSource Terminal: PFI0", "task1", -89120));
    EXPECT_EQ(DAQmxStartTask(task), -89120);
    ASSERT_EQ(DAQmxSetTimingAttribute(task, DAQmx_SampClk_Src, "/" CHASSIS "/PFI1"), 0);
    EXPECT_EQ(DAQmxTaskControl(task, DAQmx_Val_Task_Reserve), -89120);
    EXPECT_EQ(errorText(), taskError(kNoTerminal + "\nProperty: SampClk.Src\nSource Terminal: /" CHASSIS "/PFI1",
                                     "task1", -89120));
    // Neither the refusals nor the changes of source drop the buffer: the ten samples written at
    // the beginning are what the task generates below.
    ASSERT_EQ(DAQmxResetTimingAttribute(task, DAQmx_SampClk_Src), 0);
    EXPECT_EQ(DAQmxTaskControl(task, DAQmx_Val_Task_Commit), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
}

// The trace starts after the task is made, so it holds only the calls below; the task is still #1
// in it.
TEST_F(TimingTest, TheTimingFunctionsAreTracedAndCountedForFaultRules)
{
    TaskHandle task = makeTimedTask(10, 1000);
    startTrace();
    // The rule counts calls of this one function: two setters pass, the third fails, and the reset
    // after it is not affected.
    ASSERT_EQ(daqmxsim_set_fail("DAQmxSetTimingAttribute#3=-200018"), 0);
    // The trace shows the argument as passed, 44100, not the rate the clock then runs at, 80e6 /
    // 1814.
    ASSERT_EQ(DAQmxSetTimingAttribute(task, DAQmx_SampClk_Rate, 44100.0), 0);
    ASSERT_EQ(DAQmxSetTimingAttribute(task, DAQmx_SampClk_Src, "/" CHASSIS "/PFI0"), 0);
    EXPECT_EQ(DAQmxSetTimingAttribute(task, DAQmx_SampQuant_SampPerChan, uInt64{20}), -200018);
    ASSERT_EQ(DAQmxResetTimingAttribute(task, DAQmx_SampClk_Src), 0);
    const std::vector<std::string> expected = {
        "DAQmxSetTimingAttribute(#1, 0x1344, 44100) = 0",
        "DAQmxSetTimingAttribute(#1, 0x1852, \"/" CHASSIS "/PFI0\") = 0",
        "DAQmxSetTimingAttribute(#1, 0x1310, 20) = -200018",
        "DAQmxResetTimingAttribute(#1, 0x1852) = 0",
    };
    EXPECT_EQ(traceLines(), expected);
    uInt64 samples = 0;
    ASSERT_EQ(DAQmxGetTimingAttribute(task, DAQmx_SampQuant_SampPerChan, &samples), 0);
    EXPECT_EQ(samples, 10u);  // the refused call did nothing
}

}  // namespace
