// Start triggers: a task started with a digital edge start trigger is armed
// (nothing generated, not done) until an edge on its terminal, from the
// control call or the trigger schedule, rising and falling alike; a stop,
// abort, clear or reset ends it at once with no timeline row and no
// capture; a terminal its chassis has not got is refused at the commit or
// the start; the trigger attributes; exported signals. (The timeline's
// start at the edge: see timeline_test.cpp.)
#include "sim_fixture.h"

#include "daqmx_timing_api.h"

#include <functional>

namespace {

// A networked chassis with trigger terminals, and the module of the default.
#define WITH_PFI CHASSIS "=cDAQ-9185;" MODULE "=NI 9263"
#define PFI0 "/" CHASSIS "/PFI0"
#define PFI1 "/" CHASSIS "/PFI1"

const char *const kTimelineHeader = "task,start,end,scans,status,channels\n";
constexpr std::size_t kEmptyWavBytes = 58;

bool isDone(TaskHandle task)
{
    bool32 done = 7;
    EXPECT_EQ(DAQmxIsTaskDone(task, &done), 0);
    return done != 0;
}

int32 trigAttribute(TaskHandle task, int32 id)
{
    int32 value = -1;
    EXPECT_EQ(DAQmxGetTrigAttribute(task, id, &value), 0) << errorText();
    return value;
}

std::string trigSource(TaskHandle task)
{
    char text[64] = "";
    EXPECT_EQ(DAQmxGetTrigAttribute(task, DAQmx_DigEdge_StartTrig_Src, text, uInt32{sizeof text}), 0);
    return text;
}

class TriggerTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        ASSERT_EQ(daqmxsim_set_devices(WITH_PFI), 0);
    }
    // Ten scans at 1 kHz to play once an edge of `edge` comes on PFI0.
    TaskHandle makeTriggeredTask(int32 edge = DAQmx_Val_Rising)
    {
        TaskHandle task = makeTimedTask(10, 1000);
        EXPECT_EQ(DAQmxCfgDigEdgeStartTrig(task, PFI0, edge), 0) << errorText();
        EXPECT_EQ(write(task, ramp(10)), 0);
        return task;
    }
};

// Rising or falling, by the control call or by the schedule (whose first
// entry for the terminal counts, in any case): armed until the edge, then
// the whole generation.
TEST_F(TriggerTest, AnArmedTaskGeneratesNothingUntilAnEdgeComes)
{
    struct Case {
        const char *what;
        int32 edge;
        const char *schedule;  // nullptr: the control call fires it
    };
    const Case cases[] = {
        {"rising, fired", DAQmx_Val_Rising, nullptr},
        {"falling, fired", DAQmx_Val_Falling, nullptr},
        {"rising, scheduled", DAQmx_Val_Rising, PFI1 "@0, /cdaq1/pfi0@0.2, " PFI0 "@100"},
        {"falling, scheduled", DAQmx_Val_Falling, "/CDAQ1/PFI0@0.2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(daqmxsim_set_triggers(c.schedule), 0);
        ASSERT_EQ(daqmxsim_set_time_scale(c.schedule ? 0.25 : 0.0), 0);  // the edge 50 ms after the start
        TaskHandle task = makeTriggeredTask(c.edge);
        ASSERT_EQ(DAQmxStartTask(task), 0);
        EXPECT_EQ(generatedScans(task), 0u);
        EXPECT_FALSE(isDone(task));
        EXPECT_EQ(DAQmxWaitUntilTaskDone(task, 0.01), -200560);
        if (!c.schedule) {
            EXPECT_EQ(generatedScans(task), 0u);
            ASSERT_EQ(daqmxsim_fire_trigger("/cdaq1/PFI0"), 0);
        }
        EXPECT_EQ(DAQmxWaitUntilTaskDone(task, 10.0), 0);
        EXPECT_EQ(generatedScans(task), 10u);
        const std::vector<double> played = ramp(10);
        EXPECT_EQ(outputs(), std::vector<double>(played.end() - 4, played.end()));
        ASSERT_EQ(DAQmxClearTask(task), 0);
    }
}

TEST_F(TriggerTest, EachEdgeIsTracedAndOneWithNothingArmedIsLost)
{
    TaskHandle task = makeTriggeredTask();
    startTrace();
    EXPECT_EQ(daqmxsim_fire_trigger(PFI0), 0);  // nothing armed: lost
    ASSERT_EQ(DAQmxStartTask(task), 0);
    EXPECT_EQ(daqmxsim_fire_trigger(PFI1), 0);  // another terminal
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, 0.01), -200560);
    EXPECT_EQ(daqmxsim_fire_trigger("/" CHASSIS "/PFI2"), -1);  // no such terminal: not traced
    EXPECT_EQ(daqmxsim_fire_trigger(nullptr), -1);
    EXPECT_EQ(daqmxsim_fire_trigger("/cdaq1/pfi0"), 0);  // traced as the driver names it
    ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    EXPECT_EQ(traceLines(), (std::vector<std::string>{
                                "trigger(" PFI0 ")", "DAQmxStartTask(#1) = 0", "trigger(" PFI1 ")",
                                "DAQmxWaitUntilTaskDone(#1, 0.01) = -200560", "trigger(" PFI0 ")", "done(#1, 0)",
                                "DAQmxWaitUntilTaskDone(#1, -1) = 0"}));
}

// A stop, abort, clear or reset of an armed task ends it at once; it leaves
// no timeline row and no capture, and the outputs as they were.
TEST_F(TriggerTest, StopAbortClearAndResetEndAnArmedTaskAtOnce)
{
    const std::string timeline = tempPath("armed.csv");
    const std::string capture = tempPath("armed.wav");
    struct Case {
        const char *what;
        std::function<int32(TaskHandle)> end;
        int32 waited;  // what a wait begun after it returns
    };
    const Case cases[] = {
        {"stop", [](TaskHandle t) { return DAQmxStopTask(t); }, 0},
        {"abort", [](TaskHandle t) { return DAQmxTaskControl(t, DAQmx_Val_Task_Abort); }, 0},
        {"clear", [](TaskHandle t) { return DAQmxClearTask(t); }, -200088},
        {"device reset", [](TaskHandle) { return DAQmxResetDevice(CHASSIS); }, -88709},
    };
    ASSERT_EQ(daqmxsim_set_timeline(timeline.c_str()), 0);
    ASSERT_EQ(daqmxsim_set_capture(capture.c_str()), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TaskHandle task = makeTriggeredTask();
        ASSERT_EQ(DAQmxStartTask(task), 0);
        ASSERT_EQ(c.end(task), 0);
        EXPECT_EQ(DAQmxWaitUntilTaskDone(task, 0), c.waited);
        if (c.waited != -200088) {
            EXPECT_TRUE(isDone(task));
            EXPECT_EQ(generatedScans(task), 0u);
            ASSERT_EQ(DAQmxClearTask(task), 0);
        }
        EXPECT_EQ(daqmxsim_fire_trigger(PFI0), 0);  // too late: lost
    }
    EXPECT_EQ(readFile(timeline), kTimelineHeader);
    EXPECT_EQ(readFile(capture).size(), kEmptyWavBytes);
    EXPECT_EQ(outputs(), std::vector<double>(4, 0.0));
    daqmxsim_set_timeline(nullptr);
}

// A cDAQ-9181 has no trigger terminals, and a misspelt one is none of a
// cDAQ-9185's: taken at configuration, refused when the task is committed
// or started, naming the terminal; put right, the task starts.
TEST_F(TriggerTest, ASourceTheChassisHasNotGotIsRefusedAtTheCommitOrTheStart)
{
    const std::string message = "Source terminal to be routed could not be found on the device.";
    for (const char *devices : {static_cast<const char *>(nullptr), WITH_PFI}) {
        SCOPED_TRACE(devices ? devices : "the default cDAQ-9181");
        ASSERT_EQ(daqmxsim_set_devices(devices), 0);
        const char *terminal = devices ? "/" CHASSIS "/PFI7" : PFI0;
        TaskHandle task = makeTimedTask(10, 1000);
        ASSERT_EQ(DAQmxCfgDigEdgeStartTrig(task, terminal, DAQmx_Val_Rising), 0);
        ASSERT_EQ(write(task, ramp(10)), 0);
        EXPECT_EQ(DAQmxTaskControl(task, DAQmx_Val_Task_Verify), 0);
        for (const int32 action : {DAQmx_Val_Task_Commit, DAQmx_Val_Task_Reserve, DAQmx_Val_Task_Start}) {
            EXPECT_EQ(DAQmxTaskControl(task, action), -89120);
            EXPECT_EQ(errorText(), taskError(message + "\nProperty: DigEdge.StartTrig.Src\nSource Terminal: " +
                                                 terminal,
                                             "task1", -89120));
        }
        EXPECT_EQ(DAQmxStartTask(task), -89120);
        EXPECT_TRUE(isDone(task));
        ASSERT_EQ(DAQmxDisableStartTrig(task), 0);
        ASSERT_EQ(DAQmxStartTask(task), 0);
        EXPECT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
        ASSERT_EQ(DAQmxClearTask(task), 0);
    }
}

TEST_F(TriggerTest, TheTriggerAttributesReadSetAndReset)
{
    TaskHandle task = makeTimedTask(10, 1000);
    EXPECT_EQ(trigAttribute(task, DAQmx_StartTrig_Type), DAQmx_Val_None);
    EXPECT_EQ(trigSource(task), "");
    ASSERT_EQ(DAQmxCfgDigEdgeStartTrig(task, PFI1, DAQmx_Val_Falling), 0);
    EXPECT_EQ(trigAttribute(task, DAQmx_StartTrig_Type), DAQmx_Val_DigEdge);
    EXPECT_EQ(trigSource(task), PFI1);
    EXPECT_EQ(trigAttribute(task, DAQmx_DigEdge_StartTrig_Edge), DAQmx_Val_Falling);
    for (const int32 id : {DAQmx_StartTrig_Type, DAQmx_DigEdge_StartTrig_Src, DAQmx_DigEdge_StartTrig_Edge})
        ASSERT_EQ(DAQmxResetTrigAttribute(task, id), 0) << errorText();
    EXPECT_EQ(trigAttribute(task, DAQmx_StartTrig_Type), DAQmx_Val_None);
    EXPECT_EQ(trigSource(task), "");
    EXPECT_EQ(trigAttribute(task, DAQmx_DigEdge_StartTrig_Edge), DAQmx_Val_Rising);
    // Set by attribute, it arms the task as the function does.
    ASSERT_EQ(DAQmxSetTrigAttribute(task, DAQmx_StartTrig_Type, DAQmx_Val_DigEdge), 0);
    ASSERT_EQ(DAQmxSetTrigAttribute(task, DAQmx_DigEdge_StartTrig_Src, PFI0), 0);
    ASSERT_EQ(DAQmxSetTrigAttribute(task, DAQmx_DigEdge_StartTrig_Edge, DAQmx_Val_Falling), 0);
    ASSERT_EQ(write(task, ramp(10)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, 0.01), -200560);
    EXPECT_EQ(DAQmxSetTrigAttribute(task, DAQmx_DigEdge_StartTrig_Src, PFI1), -200557);
    EXPECT_EQ(DAQmxResetTrigAttribute(task, DAQmx_StartTrig_Type), -200557);
    EXPECT_EQ(DAQmxCfgDigEdgeStartTrig(task, PFI1, DAQmx_Val_Rising), -200479);
    EXPECT_EQ(DAQmxDisableStartTrig(task), -200479);
    ASSERT_EQ(daqmxsim_fire_trigger(PFI0), 0);
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    ASSERT_EQ(DAQmxStopTask(task), 0);
    // Values the trigger cannot take.
    EXPECT_EQ(DAQmxSetTrigAttribute(task, DAQmx_StartTrig_Type, 10151), -200077);
    EXPECT_EQ(DAQmxSetTrigAttribute(task, DAQmx_DigEdge_StartTrig_Edge, 3), -200077);
    EXPECT_EQ(DAQmxCfgDigEdgeStartTrig(task, PFI0, 3), -200077);
    EXPECT_EQ(errorText(), taskError("Requested value is not a supported value for this property. The property value "
                                     "may be invalid because it conflicts with another property.\nProperty: "
                                     "DigEdge.StartTrig.Edge\nRequested Value: 3",
                                     "task1", -200077));
    EXPECT_EQ(DAQmxCfgDigEdgeStartTrig(task, nullptr, DAQmx_Val_Rising), -200604);
    EXPECT_EQ(DAQmxGetTrigAttribute(task, DAQmx_SampClk_Rate, nullptr), -200452);
    // A software-timed task has no sample clock to start.
    TaskHandle software = makeTask("software");
    ASSERT_EQ(DAQmxCfgDigEdgeStartTrig(software, PFI0, DAQmx_Val_Rising), 0);
    const std::string no_clock = taskError("Specified property is not supported by the device or is not applicable "
                                           "to the task.\nProperty: StartTrig.Type",
                                           "software", -200452);
    EXPECT_EQ(DAQmxStartTask(software), -200452);
    EXPECT_EQ(errorText(), no_clock);
    // A write with auto-start starts it too, and is refused the same way.
    const double levels[4] = {0.25, 0.25, 0.25, 0.25};
    const std::vector<double> before = outputs();
    EXPECT_EQ(DAQmxWriteAnalogF64(software, 1, 1, 10, DAQmx_Val_GroupByScanNumber, levels, nullptr, nullptr),
              -200452);
    EXPECT_EQ(errorText(), no_clock);
    EXPECT_EQ(outputs(), before);
    ASSERT_EQ(DAQmxDisableStartTrig(software), 0);
    EXPECT_EQ(DAQmxWriteAnalogF64(software, 1, 1, 10, DAQmx_Val_GroupByScanNumber, levels, nullptr, nullptr), 0);
}

// The sample clock and the start trigger go to a terminal the chassis has;
// nothing else of an export is modelled.
TEST_F(TriggerTest, SignalsAreExportedToTheChassissTerminalsOnly)
{
    TaskHandle task = makeTimedTask(10, 1000);
    startTrace();
    EXPECT_EQ(DAQmxExportSignal(task, DAQmx_Val_SampleClock, PFI1), 0);
    EXPECT_EQ(DAQmxExportSignal(task, DAQmx_Val_StartTrigger, "/cdaq1/pfi0"), 0);
    EXPECT_EQ(DAQmxExportSignal(task, DAQmx_Val_SampleClock, "/" CHASSIS "/PFI2"), -89121);
    EXPECT_EQ(errorText(), taskError("Destination terminal to be routed could not be found on the device.\n"
                                     "Destination Terminal: /" CHASSIS "/PFI2",
                                     "task1", -89121));
    EXPECT_EQ(DAQmxExportSignal(task, 12490, PFI1), -200077);
    EXPECT_EQ(DAQmxExportSignal(task, DAQmx_Val_SampleClock, nullptr), -200604);
    EXPECT_EQ(traceLines().front(), "DAQmxExportSignal(#1, 12487, \"" PFI1 "\") = 0");
    ASSERT_EQ(daqmxsim_set_devices(nullptr), 0);
    task = makeTimedTask(10, 1000);
    EXPECT_EQ(DAQmxExportSignal(task, DAQmx_Val_SampleClock, PFI1), -89121);
}

TEST_F(TriggerTest, TheTriggerFunctionsAreTracedAndCountedForFaultRules)
{
    TaskHandle task = makeTimedTask(10, 1000);
    startTrace();
    ASSERT_EQ(daqmxsim_set_fail("DAQmxCfgDigEdgeStartTrig#2=-200018, DAQmxResetTrigAttribute#1=200010"), 0);
    ASSERT_EQ(DAQmxCfgDigEdgeStartTrig(task, PFI0, DAQmx_Val_Falling), 0);
    EXPECT_EQ(DAQmxCfgDigEdgeStartTrig(task, PFI1, DAQmx_Val_Rising), -200018);
    EXPECT_EQ(trigSource(task), PFI0);  // the refused call did nothing
    ASSERT_EQ(DAQmxSetTrigAttribute(task, DAQmx_DigEdge_StartTrig_Edge, DAQmx_Val_Rising), 0);
    EXPECT_EQ(DAQmxResetTrigAttribute(task, DAQmx_DigEdge_StartTrig_Src), 200010);  // a warning: done
    ASSERT_EQ(DAQmxDisableStartTrig(task), 0);
    EXPECT_EQ(trigAttribute(task, DAQmx_StartTrig_Type), DAQmx_Val_None);
    const std::vector<std::string> expected = {
        "DAQmxCfgDigEdgeStartTrig(#1, \"" PFI0 "\", 10171) = 0",
        "DAQmxCfgDigEdgeStartTrig(#1, \"" PFI1 "\", 10280) = -200018",
        "DAQmxGetTrigAttribute(#1, 0x1407, \"" PFI0 "\", 64) = 0",
        "DAQmxSetTrigAttribute(#1, 0x1404, 10280) = 0",
        "DAQmxResetTrigAttribute(#1, 0x1407) = 200010",
        "DAQmxDisableStartTrig(#1) = 0",
        "DAQmxGetTrigAttribute(#1, 0x1393, 10230) = 0",
    };
    EXPECT_EQ(traceLines(), expected);
}

TEST_F(TriggerTest, AScheduleThatCannotBeParsedFailsEveryCallUntilSetAgain)
{
    struct Case {
        const char *schedule, *entry, *reason;
    };
    const Case cases[] = {
        {"/cDAQ1/PFI0", "/cDAQ1/PFI0", "no '@SECONDS'"},
        {"/cDAQ1/PFI0@1, @2", "@2", "no terminal before '@'"},
        {"/cDAQ1/PFI0@-1", "/cDAQ1/PFI0@-1", "SECONDS must be a number from 0 to 1000000"},
        {"/cDAQ1/PFI0@soon", "/cDAQ1/PFI0@soon", "SECONDS must be a number from 0 to 1000000"},
        {"/cDAQ1/PFI0@1,", "", "no '@SECONDS'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.schedule);
        EXPECT_EQ(daqmxsim_set_triggers(c.schedule), -1);
        EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), -209800);
        EXPECT_EQ(errorText(), std::string("Simulated driver: the trigger \"") + c.entry +
                                   "\" from daqmxsim_set_triggers cannot be used: " + c.reason +
                                   ".\n\nStatus Code: -209800");
    }
    EXPECT_EQ(daqmxsim_set_triggers(""), 0);
    EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), 0);
}

}  // namespace
