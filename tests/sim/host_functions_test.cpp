// The driver functions of the host interface: task state, task control,
// error strings and what the driver says of itself and its devices. Each
// with valid use, an invalid handle or device, and the wrong state.
#include "sim_fixture.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace {

// Full extended text for a handle that names no task. It has no task line, unlike the texts built
// with taskError, because there is no task to name.
const std::string kInvalidTask = "Task specified is invalid or does not exist.\n\nStatus Code: -200088";

// Shared by countDone and the test that registers it. It outlives a single test, so a test that
// counts must set it to 0 first.
int done_calls = 0;
int32 DAQMX_CALLBACK countDone(TaskHandle, int32, void *)
{
    ++done_calls;
    return 0;
}

// The fields start at 7, which is neither 0 nor 1 for done, so a getter that returns success
// without storing its result shows up in the comparisons.
struct TaskState {
    uInt32 space = 7;
    uInt64 generated = 7;
    bool32 done = 7;
};

// Reads the state with three separate calls, so it is no snapshot: a running generation can move
// on between them. Space is read before the scan count, and the comparisons in
// StateFollowsARegeneratingGeneration depend on that order.
TaskState stateOf(TaskHandle task)
{
    TaskState state;
    EXPECT_EQ(DAQmxGetWriteSpaceAvail(task, &state.space), 0);
    EXPECT_EQ(DAQmxGetWriteTotalSampPerChanGenerated(task, &state.generated), 0);
    EXPECT_EQ(DAQmxIsTaskDone(task, &state.done), 0);
    return state;
}

using HostFunctionsTest = SimTest;

TEST_F(HostFunctionsTest, TaskFunctionsRefuseInvalidHandlesAndNullResults)
{
    // Two kinds of bad handle are tried below: one that was valid until its task was cleared, and
    // numbers that no task here was given. The live task is the control.
    TaskHandle task = makeTask();
    TaskHandle gone = makeTask("gone");
    ASSERT_EQ(DAQmxClearTask(gone), 0);
    uInt32 space = 7;
    uInt64 generated = 7;
    bool32 done = 7;
    struct Case {
        const char *what;
        std::function<int32(TaskHandle)> call;
        bool has_result;  // sets one of space, generated, done
    };
    // The getters' lambdas capture by reference and store into the shared locals above, so the
    // loop has to reset those before each call.
    const Case cases[] = {
        {"SetWriteRegenMode", [](TaskHandle t) { return DAQmxSetWriteRegenMode(t, DAQmx_Val_AllowRegen); }, false},
        {"GetWriteSpaceAvail", [&](TaskHandle t) { return DAQmxGetWriteSpaceAvail(t, &space); }, true},
        {"GetWriteTotalSampPerChanGenerated",
         [&](TaskHandle t) { return DAQmxGetWriteTotalSampPerChanGenerated(t, &generated); }, true},
        {"IsTaskDone", [&](TaskHandle t) { return DAQmxIsTaskDone(t, &done); }, true},
        {"TaskControl", [](TaskHandle t) { return DAQmxTaskControl(t, DAQmx_Val_Task_Commit); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (TaskHandle invalid : {gone, handleOf(0), handleOf(999)}) {
            // A case sets at most one of the three, so their product tells what happened: 7 * 7 *
            // 7 = 343 if none was touched, 0 if the getter cleared its own.
            space = 7, generated = 7, done = 7;
            EXPECT_EQ(c.call(invalid), -200088);
            EXPECT_EQ(errorText(), kInvalidTask);
            // A result holds nothing stale after a refusal: 0, not 7.
            EXPECT_EQ(space * generated * done, c.has_result ? 0u : 343u);
        }
        // The same call on a live task succeeds, so the refusals above come from the handle alone.
        EXPECT_EQ(c.call(task), 0);
    }
    // With a valid handle the null pointer is what gets refused, and the error text names the
    // task. With an invalid handle the handle's error comes first, as TraceLines checks.
    EXPECT_EQ(DAQmxGetWriteSpaceAvail(task, nullptr), -200604);
    EXPECT_EQ(DAQmxGetWriteTotalSampPerChanGenerated(task, nullptr), -200604);
    EXPECT_EQ(DAQmxIsTaskDone(task, nullptr), -200604);
    EXPECT_EQ(errorText(), taskError("A required pointer parameter is NULL.", "task1", -200604));
}

TEST_F(HostFunctionsTest, RegenModeTakesTheTwoModesWhileIdle)
{
    // Ten scans at 10 Hz take 1 s, stretched here to 1000 s, so the task is certain to be still
    // running at the last check.
    ASSERT_EQ(daqmxsim_set_time_scale(1000.0), 0);
    TaskHandle task = makeTimedTask(10, 10);
    EXPECT_EQ(DAQmxSetWriteRegenMode(task, 10000), -200077);
    EXPECT_EQ(errorText(), taskError("Requested value is not a supported value for this property. The property value "
                                     "may be invalid because it conflicts with another property.\nProperty: "
                                     "Write.RegenMode\nRequested Value: 10000",
                                     "task1", -200077));
    EXPECT_EQ(DAQmxSetWriteRegenMode(task, DAQmx_Val_DoNotAllowRegen), 0);
    EXPECT_EQ(DAQmxSetWriteRegenMode(task, DAQmx_Val_AllowRegen), 0);
    ASSERT_EQ(write(task, ramp(10)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    // The value is one that was accepted a moment ago; only the running state makes it fail now.
    EXPECT_EQ(DAQmxSetWriteRegenMode(task, DAQmx_Val_DoNotAllowRegen), -200479);
}

// Space, scans generated and done-ness through a regenerating generation's
// life: before, during and after it, and after a stop.
TEST_F(HostFunctionsTest, StateFollowsARegeneratingGeneration)
{
    // 40 scans at 100 Hz, time scale 5: 2 s; the stop comes long before.
    ASSERT_EQ(daqmxsim_set_time_scale(5.0), 0);
    TaskHandle task = makeTimedTask(40, 100);
    // A task that was never started counts as done, and its whole buffer is free.
    TaskState idle = stateOf(task);
    EXPECT_EQ(idle.space, 40u);
    EXPECT_EQ(idle.generated, 0u);
    EXPECT_EQ(idle.done, 1u);
    // Thirty rows for a generation of 40 scans: the run has to go back to the first rows to reach
    // its end.
    ASSERT_EQ(write(task, ramp(30)), 0);
    EXPECT_EQ(stateOf(task).space, 10u);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // At 100 Hz and time scale 5 about 20 scans go out per second, so some 4 or 5 of the 40 are
    // out after 200 ms. That leaves a wide margin on both sides for a slow machine.
    const TaskState running = stateOf(task);
    // The generation has passed as many of the 30 rows written as it has
    // generated scans: those rows take a write (read a moment before the
    // count, which may have moved on by a scan).
    EXPECT_LE(running.space, running.generated);
    // Allows for one scan passing between the two reads: space 4 with 5 generated is accepted,
    // space 3 with 5 is not.
    EXPECT_GE(running.space + 1, running.generated);
    EXPECT_GE(running.generated, 1u);
    EXPECT_LT(running.generated, 40u);
    EXPECT_EQ(running.done, 0u);
    ASSERT_EQ(DAQmxStopTask(task), 0);
    // The stop empties the buffer, so all 40 rows are free, but it keeps the scan count of the run
    // it ended.
    const TaskState stopped = stateOf(task);
    EXPECT_EQ(stopped.space, 40u);
    EXPECT_GE(stopped.generated, running.generated);
    EXPECT_LT(stopped.generated, 40u);
    EXPECT_EQ(stopped.done, 1u);

    // At time scale 0 it ends at once: all 40 (30 regenerated in part).
    ASSERT_EQ(daqmxsim_set_time_scale(0.0), 0);
    ASSERT_EQ(write(task, ramp(30)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    const TaskState ended = stateOf(task);
    // Counts scans put out, not rows written: the 30 rows once, then the first 10 again.
    EXPECT_EQ(ended.generated, 40u);
    EXPECT_EQ(ended.done, 1u);
    EXPECT_EQ(ended.space, 0u);  // done but not stopped: no writes yet
}

// A done callback that takes its time, and reads whether its own task is
// done meanwhile.
struct SlowDone {
    // Atomic because the callback sets it on the simulator's thread while the test's thread may
    // read it.
    std::atomic<bool> running{false};
    bool32 doneInside = 0;
};
int32 DAQMX_CALLBACK slowDone(TaskHandle task, int32, void *data)
{
    SlowDone &slow = *static_cast<SlowDone *>(data);
    slow.running = true;
    DAQmxIsTaskDone(task, &slow.doneInside);
    // Keeps the callback open long enough for the test, which polls every millisecond, to see the
    // task done and wait on it while the callback is still running.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return 0;
}

// A task that says it is done has its status ready: a wait returns it at
// once, also while the done callback of the generation still runs.
TEST_F(HostFunctionsTest, ATaskThatSaysItIsDoneIsWaitedForAtOnce)
{
    TaskHandle task = makeTimedTask(10, 1000);
    SlowDone slow;
    ASSERT_EQ(DAQmxRegisterDoneEvent(task, 0, slowDone, &slow), 0);
    ASSERT_EQ(write(task, ramp(10)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    // Polls instead of waiting, since a blocking wait could not show that the done flag and the
    // status become ready together.
    for (;;) {
        bool32 done = 0;
        ASSERT_EQ(DAQmxIsTaskDone(task, &done), 0);
        if (done) {
            // A timeout of 0 leaves no slack: if the status were not ready yet, the wait would
            // return its timeout error instead of 0.
            EXPECT_EQ(DAQmxWaitUntilTaskDone(task, 0), 0) << errorText();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(slow.running) << "done once the callback has begun";
    EXPECT_EQ(slow.doneInside, 1u) << "the callback's own task is done";
}

TEST_F(HostFunctionsTest, TaskControlStartsCommitsAndAborts)
{
    ASSERT_EQ(daqmxsim_set_time_scale(1000.0), 0);
    done_calls = 0;
    TaskHandle empty = nullptr;
    ASSERT_EQ(DAQmxCreateTask("empty", &empty), 0);
    // A task without channels fails verification, and a commit fails with the same code.
    EXPECT_EQ(DAQmxTaskControl(empty, DAQmx_Val_Task_Verify), -200478);
    EXPECT_EQ(DAQmxTaskControl(empty, DAQmx_Val_Task_Commit), -200478);

    TaskHandle task = makeTimedTask(10, 10);
    ASSERT_EQ(DAQmxRegisterDoneEvent(task, 0, countDone, nullptr), 0);
    for (int32 action : {7, -1, 1000}) {
        EXPECT_EQ(DAQmxTaskControl(task, action), -200077);
        EXPECT_EQ(errorText(), taskError("Requested value is not a supported value for this property. The property "
                                         "value may be invalid because it conflicts with another property.\nParameter: "
                                         "action\nRequested Value: " + std::to_string(action),
                                         "task1", -200077));
    }
    // All four are accepted on an idle task, even before anything has been written to its buffer.
    for (int32 action : {DAQmx_Val_Task_Verify, DAQmx_Val_Task_Commit, DAQmx_Val_Task_Reserve,
                         DAQmx_Val_Task_Unreserve})
        EXPECT_EQ(DAQmxTaskControl(task, action), 0) << action;
    ASSERT_EQ(write(task, ramp(10)), 0);
    ASSERT_EQ(DAQmxTaskControl(task, DAQmx_Val_Task_Start), 0);
    EXPECT_EQ(DAQmxTaskControl(task, DAQmx_Val_Task_Start), -200479);
    EXPECT_EQ(DAQmxTaskControl(task, DAQmx_Val_Task_Unreserve), -200479);
    // A running task is past commit already.
    EXPECT_EQ(DAQmxTaskControl(task, DAQmx_Val_Task_Commit), 0);
    // Another task cannot commit while this one holds the module.
    TaskHandle other = makeTimedTask(10, 10, "other");
    // Commit needs the module, which the running task holds. Verify only checks the task itself,
    // so it passes at the same moment.
    EXPECT_EQ(DAQmxTaskControl(other, DAQmx_Val_Task_Commit), -50103);
    EXPECT_EQ(DAQmxTaskControl(other, DAQmx_Val_Task_Verify), 0);

    // Abort: idle again at once, no done event, the buffer empty.
    EXPECT_EQ(stateOf(task).done, 0u);
    ASSERT_EQ(DAQmxTaskControl(task, DAQmx_Val_Task_Abort), 0);
    EXPECT_EQ(stateOf(task).done, 1u);
    EXPECT_EQ(stateOf(task).space, 10u);
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, 0), 0);
    // The abort gave the module back, so the commit refused above now goes through.
    EXPECT_EQ(DAQmxTaskControl(other, DAQmx_Val_Task_Commit), 0);
    EXPECT_EQ(DAQmxTaskControl(task, DAQmx_Val_Task_Abort), 0);  // aborting an idle task is fine

    // Start and stop through it, as DAQmxStartTask and DAQmxStopTask.
    ASSERT_EQ(daqmxsim_set_time_scale(0.0), 0);
    ASSERT_EQ(write(task, ramp(10)), 0);
    // The other task has committed but was never started, and this start still succeeds: a commit
    // alone does not keep the module from another task.
    ASSERT_EQ(DAQmxTaskControl(task, DAQmx_Val_Task_Start), 0);
    ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    ASSERT_EQ(DAQmxTaskControl(task, DAQmx_Val_Task_Stop), 0);
    EXPECT_EQ(stateOf(task).space, 10u);
    // Only the second run counts. The first was aborted, and an abort fires no done event.
    EXPECT_EQ(done_calls, 1);
}

// A reset's abort stays on the task until the next start, stop or abort.
TEST_F(HostFunctionsTest, AWaitAfterAResetReturnsItsAbortUntilTheTaskIsPutRight)
{
    // Each case is one way to clear the abort status; the loop expects the same result from all of
    // them.
    struct Case {
        const char *what;
        std::function<int32(TaskHandle)> put_right;
    };
    const Case cases[] = {
        {"stop", [](TaskHandle t) { return DAQmxStopTask(t); }},
        {"abort", [](TaskHandle t) { return DAQmxTaskControl(t, DAQmx_Val_Task_Abort); }},
        {"start", [this](TaskHandle t) {
             // A start needs data in the buffer, so a full block is written first. A failed write
             // is returned as it is, so that the start's own error does not hide it.
             const int32 status = write(t, ramp(10));
             return status ? status : DAQmxStartTask(t);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The previous round leaves its task uncleared and the time scale at 0, so a new round
        // begins with a reset.
        ASSERT_EQ(daqmxsim_reset(), 0);
        ASSERT_EQ(daqmxsim_set_time_scale(1000.0), 0);
        TaskHandle task = makeTimedTask(10, 10);
        ASSERT_EQ(write(task, ramp(10)), 0);
        ASSERT_EQ(DAQmxStartTask(task), 0);
        // The generation would last 1000 s, so the endless wait below can return only because this
        // reset ended it. Resetting the chassis also aborts a task on its module.
        ASSERT_EQ(DAQmxResetDevice(CHASSIS), 0);
        EXPECT_EQ(DAQmxWaitUntilTaskDone(task, -1), -88709);
        // Done says only that nothing is running any more; the failure is reported by the wait.
        EXPECT_EQ(stateOf(task).done, 1u);
        // Lets the start case finish its new run at once. After a stop or an abort the task is
        // idle, and the final wait returns 0 without a run.
        ASSERT_EQ(daqmxsim_set_time_scale(0.0), 0);
        ASSERT_EQ(c.put_right(task), 0);
        EXPECT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    }
}

TEST_F(HostFunctionsTest, ErrorStringsAreTheShortTextsOfTheirCodes)
{
    struct Case {
        int32 code;
        const char *text;
    };
    const Case cases[] = {
        {-200088, "Task specified is invalid or does not exist."},
        {-200290, "The generation has stopped to prevent the regeneration of old samples. Your application was unable "
                  "to write samples to the background buffer fast enough to prevent old samples from being "
                  "regenerated."},
        {-200292, "Some or all of the samples to write could not be written to the buffer yet. More space will free "
                  "up as samples currently in the buffer are generated."},
        {0, "No error has occurred."},
        {-1, "Error code could not be found."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        char text[512] = "stale";
        EXPECT_EQ(DAQmxGetErrorString(c.code, text, sizeof text), 0);
        EXPECT_STREQ(text, c.text);
        // The size it needs, and a buffer too small cuts the text.
        EXPECT_EQ(DAQmxGetErrorString(c.code, nullptr, 0), static_cast<int32>(std::strlen(c.text) + 1));
        // Room for four characters and the terminator, so "Task specified..." becomes "Task".
        // Cutting is not an error: the call still returns 0.
        char cut[5] = "xxxx";
        EXPECT_EQ(DAQmxGetErrorString(c.code, cut, sizeof cut), 0);
        EXPECT_EQ(std::string(cut), std::string(c.text).substr(0, 4));
    }
    // It leaves the thread's extended text alone.
    EXPECT_EQ(DAQmxStopTask(nullptr), -200088);
    char text[64];
    // Asks for a different code than the one that just failed, so that overwriting the thread's
    // extended text would be noticed.
    ASSERT_EQ(DAQmxGetErrorString(-200290, text, sizeof text), 0);
    EXPECT_EQ(errorText(), kInvalidTask);
}

TEST_F(HostFunctionsTest, TheDriverAndItsDevicesDescribeThemselves)
{
    uInt32 major = 0, minor = 99;
    EXPECT_EQ(DAQmxGetSysNIDAQMajorVersion(&major), 0);
    EXPECT_EQ(DAQmxGetSysNIDAQMinorVersion(&minor), 0);
    EXPECT_EQ(major, 23u);
    EXPECT_EQ(minor, 8u);
    EXPECT_EQ(DAQmxGetSysNIDAQMajorVersion(nullptr), -200604);
    EXPECT_EQ(DAQmxGetSysNIDAQMinorVersion(nullptr), -200604);

    struct Case {
        const char *device;
        const char *type;  // nullptr: unknown
    };
    // Besides unknown and empty names, the list has a module name in lower case, which must be
    // found, and a physical channel, which must be refused because it is not a device.
    const Case cases[] = {
        {CHASSIS, "cDAQ-9181"}, {MODULE, "NI 9263"}, {"cdaq1mod1", "NI 9263"}, {"Dev1", nullptr}, {"", nullptr},
        {MODULE "/ao0", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        char type[64] = "stale";
        bool32 simulated = 7;
        if (!c.type) {
            EXPECT_EQ(DAQmxGetDevProductType(c.device, type, sizeof type), -200220);
            EXPECT_EQ(errorText(), std::string("Device identifier is invalid.\nDevice Specified: ") + c.device +
                                       "\n\nStatus Code: -200220");
            // A refusal still writes the results, an empty string here and 0 below, so a caller
            // that ignores the status does not read stale values.
            EXPECT_STREQ(type, "");
            EXPECT_EQ(DAQmxGetDevIsSimulated(c.device, &simulated), -200220);
            EXPECT_EQ(simulated, 0u);
            // The rest of the loop needs an expected type: strlen on the null pointer of an
            // unknown device would be undefined.
            continue;
        }
        EXPECT_EQ(DAQmxGetDevProductType(c.device, type, sizeof type), 0);
        EXPECT_STREQ(type, c.type);
        EXPECT_EQ(DAQmxGetDevProductType(c.device, nullptr, 0), static_cast<int32>(std::strlen(c.type) + 1));
        EXPECT_EQ(DAQmxGetDevIsSimulated(c.device, &simulated), 0);
        EXPECT_EQ(simulated, 1u);
    }
    char type[16];
    bool32 simulated = 0;
    // A null name is reported as a missing pointer, not as an unknown device the way an empty name
    // is.
    EXPECT_EQ(DAQmxGetDevProductType(nullptr, type, sizeof type), -200604);
    EXPECT_EQ(DAQmxGetDevIsSimulated(nullptr, &simulated), -200604);
    EXPECT_EQ(DAQmxGetDevIsSimulated(CHASSIS, nullptr), -200604);
}

TEST_F(HostFunctionsTest, TraceLines)
{
    // Tracing starts before the task is made, so the helper's own driver calls are in the trace
    // and count towards the line numbers below.
    startTrace();
    TaskHandle task = makeStreamTask(10, 10, 10);
    uInt32 space = 0;
    uInt64 generated = 0;
    bool32 done = 0;
    uInt32 version = 0;
    char text[16] = {};
    ASSERT_EQ(DAQmxGetWriteSpaceAvail(task, &space), 0);
    ASSERT_EQ(DAQmxGetWriteTotalSampPerChanGenerated(task, &generated), 0);
    ASSERT_EQ(DAQmxIsTaskDone(task, &done), 0);
    ASSERT_EQ(DAQmxTaskControl(task, DAQmx_Val_Task_Commit), 0);
    // Fails on purpose, to show how a null handle and a null pointer are traced: 0 and NULL.
    EXPECT_EQ(DAQmxIsTaskDone(handleOf(0), nullptr), -200088);
    // The 16-byte buffer holds 15 characters and the terminator, so the trace shows the text cut
    // after "Task specified ", trailing space included.
    ASSERT_EQ(DAQmxGetErrorString(-200088, text, sizeof text), 0);
    // The return value is the size needed, not an error: 44 characters and the terminator.
    ASSERT_EQ(DAQmxGetErrorString(-200088, nullptr, 0), 45);
    ASSERT_EQ(DAQmxGetSysNIDAQMajorVersion(&version), 0);
    ASSERT_EQ(DAQmxGetSysNIDAQMinorVersion(&version), 0);
    ASSERT_EQ(DAQmxGetDevProductType(MODULE, text, sizeof text), 0);
    ASSERT_EQ(DAQmxGetDevIsSimulated(CHASSIS, &done), 0);
    const std::vector<std::string> lines = traceLines();
    // Five lines come from makeStreamTask and eleven from the calls above. The comparison skips
    // the first four and begins with the helper's last call; a driver call added to the helper
    // shifts both numbers.
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()),
              (std::vector<std::string>{
                  "DAQmxSetWriteRegenMode(#1, 10158) = 0",
                  "DAQmxGetWriteSpaceAvail(#1, 10) = 0",
                  "DAQmxGetWriteTotalSampPerChanGenerated(#1, 0) = 0",
                  "DAQmxIsTaskDone(#1, 1) = 0",
                  "DAQmxTaskControl(#1, 3) = 0",
                  "DAQmxIsTaskDone(0, NULL) = -200088",
                  "DAQmxGetErrorString(-200088, \"Task specified \", 16) = 0",
                  "DAQmxGetErrorString(-200088, NULL, 0) = 45",
                  "DAQmxGetSysNIDAQMajorVersion(23) = 0",
                  "DAQmxGetSysNIDAQMinorVersion(8) = 0",
                  "DAQmxGetDevProductType(\"" MODULE "\", \"NI 9263\", 16) = 0",
                  "DAQmxGetDevIsSimulated(\"" CHASSIS "\", 1) = 0",
              }));
}

}  // namespace
