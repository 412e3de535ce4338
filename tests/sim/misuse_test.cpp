// Misuse of the attribute functions, the scalar write and the every-N
// event, with the driver's codes; and the error texts of every code the
// simulator returns.
#include "sim_fixture.h"

#include "daqmx_attribute_api.h"

#include <functional>

namespace {

// Registering an event needs a function pointer. This one touches nothing and returns 0, so the
// tests judge only the status of the registration call.
int32 DAQMX_CALLBACK ignoreEveryN(TaskHandle, int32, uInt32, void *) { return 0; }

using MisuseTest = SimTest;

// Each row holds a lambda that builds its own task, brings it to the state the misuse needs and
// returns the status of the last call. Setup steps are checked inside the lambda, so a failed
// setup is reported apart from a wrong code.
TEST_F(MisuseTest, EachMisuseGetsTheDriversCode)
{
    struct Case {
        const char *what;
        int32 status;
        std::function<int32()> misuse;
    };
    // Hands the same handle back, so it can be nested inside the call under test. It uses EXPECT
    // because gtest's ASSERT macros return without a value and would not compile in a lambda that
    // returns a handle.
    const auto running = [](TaskHandle task) {
        EXPECT_EQ(DAQmxStartTask(task), 0);
        return task;
    };
    const auto registered = [](TaskHandle task) {
        EXPECT_EQ(DAQmxRegisterEveryNSamplesEvent(task, DAQmx_Val_Transferred_From_Buffer, 10, 0, ignoreEveryN,
                                                  nullptr),
                  0);
        return task;
    };
    const Case cases[] = {
        {"setting a read-only attribute", -200452,
         [&]() { return DAQmxSetChanAttribute(makeTask(), "", DAQmx_AO_Resolution, 12.0); }},
        {"setting the channel count", -200452,
         [&]() { return DAQmxSetWriteAttribute(makeTask(), DAQmx_Write_NumChans, 2); }},
        {"setting AO max while running", -200557,
         [&]() { return DAQmxSetChanAttribute(running(makeTask()), "", DAQmx_AO_Max, 0.5); }},
        {"setting AO min while running", -200557,
         [&]() { return DAQmxSetChanAttribute(running(makeTask()), "", DAQmx_AO_Min, -0.5); }},
        {"setting the DAC range while running", -200557,
         [&]() {
             return DAQmxSetChanAttribute(running(makeTask()), "", DAQmx_AO_DAC_Rng_High, 10.0);
         }},
        {"a channel not in the task", -200486,
         [&]() {
             // The task holds other channels of the module but not ao7. Only the status matters,
             // so v is never read.
             TaskHandle task = makeTask();
             float64 v;
             return DAQmxGetChanAttribute(task, CHASSIS "Mod1/ao7", DAQmx_AO_Max, &v);
         }},
        {"a name no channel has", -200486,
         [&]() { return DAQmxSetChanAttribute(makeTask(), "nosuch", DAQmx_AO_Max, 0.5); }},
        {"one read over channels whose values differ", -200657,
         [&]() {
             // Only ao3 gets 0.5. The empty name below covers the whole task, whose other channels
             // keep their own maximum, so no single value can be returned.
             TaskHandle task = makeTask();
             EXPECT_EQ(DAQmxSetChanAttribute(task, CHASSIS "Mod1/ao3", DAQmx_AO_Max, 0.5), 0);
             float64 v;
             return DAQmxGetChanAttribute(task, "", DAQmx_AO_Max, &v);
         }},
        {"a scalar write to four channels", -200524,
         [&]() { return DAQmxWriteAnalogScalarF64(makeTask(), 1, 10.0, 0.0, nullptr); }},
        {"every-N on acquisition", -200964,
         [&]() {
             return DAQmxRegisterEveryNSamplesEvent(makeTask(), DAQmx_Val_Acquired_Into_Buffer, 10, 0,
                                                    ignoreEveryN, nullptr);
         }},
        {"every-N of another type", -200077,
         [&]() { return DAQmxRegisterEveryNSamplesEvent(makeTask(), 3, 10, 0, ignoreEveryN, nullptr); }},
        {"every-N with options", -200077,
         [&]() {
             return DAQmxRegisterEveryNSamplesEvent(makeTask(), DAQmx_Val_Transferred_From_Buffer, 10, 1,
                                                    ignoreEveryN, nullptr);
         }},
        {"every-N of 0 samples", -200077,
         [&]() {
             // The callback is still given here. A count of 0 is accepted only together with a
             // null callback, which unregisters the event.
             return DAQmxRegisterEveryNSamplesEvent(makeTask(), DAQmx_Val_Transferred_From_Buffer, 0, 0,
                                                    ignoreEveryN, nullptr);
         }},
        {"every-N registered twice", -200967,
         [&]() {
             // The count differs from the 10 already registered, so a second registration is
             // refused even when it is not a repeat.
             return DAQmxRegisterEveryNSamplesEvent(registered(makeTask()), DAQmx_Val_Transferred_From_Buffer, 5,
                                                    0, ignoreEveryN, nullptr);
         }},
        {"every-N registered while running", -200960,
         [&]() {
             return DAQmxRegisterEveryNSamplesEvent(running(makeTask()), DAQmx_Val_Transferred_From_Buffer,
                                                    10, 0, ignoreEveryN, nullptr);
         }},
        {"every-N unregistered while running", -200986,
         [&]() {
             // The nesting order matters: the event is registered first and the task started
             // second, since registering on a running task fails with -200960.
             return DAQmxRegisterEveryNSamplesEvent(running(registered(makeTask())),
                                                    DAQmx_Val_Transferred_From_Buffer, 0, 0, nullptr, nullptr);
         }},
        {"an auto-start write with every-N registered", -200985,
         [&]() {
             // Built by hand with one channel, because a scalar write to the four channels of
             // makeTask() has its own code, -200524.
             TaskHandle task = nullptr;
             EXPECT_EQ(DAQmxCreateTask("one", &task), 0);
             EXPECT_EQ(DAQmxCreateAOVoltageChan(task, CHASSIS "Mod1/ao0", "", -1, 1, DAQmx_Val_Volts, nullptr), 0);
             return DAQmxWriteAnalogScalarF64(registered(task), 1, 10.0, 0.0, nullptr);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The lambdas leave their tasks uncleared, so each case starts from a reset.
        ASSERT_EQ(daqmxsim_reset(), 0);
        EXPECT_EQ(c.misuse(), c.status);
        // The text is the driver's, with its code.
        const std::string text = errorText();
        EXPECT_NE(text.find("Status Code: " + std::to_string(c.status)), std::string::npos) << text;
        char message[512];
        ASSERT_EQ(DAQmxGetErrorString(c.status, message, sizeof message), 0);
        // rfind from position 0 can match only at the start, so this is a prefix test: the fixed
        // message comes first, and details and the status code may follow it.
        EXPECT_EQ(text.rfind(message, 0), 0u) << text;
    }
}

TEST_F(MisuseTest, AnEventUnregisteredWhileIdleAllowsAutoStartAgain)
{
    TaskHandle task = nullptr;
    ASSERT_EQ(DAQmxCreateTask("one", &task), 0);
    ASSERT_EQ(DAQmxCreateAOVoltageChan(task, MODULE "/ao0", "", -1, 1, DAQmx_Val_Volts, nullptr), 0);
    ASSERT_EQ(DAQmxRegisterEveryNSamplesEvent(task, DAQmx_Val_Transferred_From_Buffer, 10, 0, ignoreEveryN, nullptr),
              0);
    ASSERT_EQ(DAQmxRegisterEveryNSamplesEvent(task, DAQmx_Val_Transferred_From_Buffer, 0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(DAQmxWriteAnalogScalarF64(task, 1, 10.0, 0.25, nullptr), 0);
    // Success here shows two things: the first event is gone, or this would be -200967, and the
    // auto-started write did not leave the task running, or it would be -200960.
    EXPECT_EQ(DAQmxRegisterEveryNSamplesEvent(task, DAQmx_Val_Transferred_From_Buffer, 10, 0, ignoreEveryN, nullptr),
              0);
}

// Every code the simulator can return, and warnings a rule may inject.
TEST_F(MisuseTest, EveryCodeHasItsText)
{
    // The list is kept by hand, so a new code is covered only once it is added here.
    const int32 codes[] = {-200088, -200089, -200220, -200170, -200077, -200082, -200332, -200293, -200802,
                           -200561, -200462, -200609, -200479, -200478, -200489, -200846, -200985, -200960,
                           -200950, -200560, -200453, -200604, -50103,  -200290, -200018, -200016, -200621,
                           -200292, -200289, -200197, -200452, -200557, -200486, -200657, -200228, -200524,
                           -200964, -200967, -200986, -200020, -209800, -88709,  -88710,  -50352,  200015,
                           -200234, -200558};
    char text[512];
    for (int32 code : codes) {
        SCOPED_TRACE(code);
        ASSERT_EQ(DAQmxGetErrorString(code, text, sizeof text), 0);
        // An unknown code also returns 0, so only the text can reveal a missing entry.
        EXPECT_STRNE(text, "Error code could not be found.");
    }
    ASSERT_EQ(DAQmxGetErrorString(200010, text, sizeof text), 0);
    EXPECT_STREQ(text, "Finite acquisition or generation has been stopped before the requested number of samples "
                       "were acquired or generated.");
    // Pins the fallback wording that the loop compares against. If it changed unnoticed, the loop
    // would pass for codes without a text.
    ASSERT_EQ(DAQmxGetErrorString(-123456, text, sizeof text), 0);
    EXPECT_STREQ(text, "Error code could not be found.");
}

}  // namespace
