// What the texts of the host interface say: numbers that read back to the
// same value, and the operation that made the driver call named in front,
// whichever function later reports it.
#include "host_fixture.h"

#include "daqmxsim.h"

#include <string>

namespace {

using Texts = HostFixture;

struct Quoted {
    const char *rules;
    double minVolts;
    double rate;
    const char *quote;  // in the text of the failure
};

TEST_F(Texts, RatesAndVoltsReadBackToTheSameNumber)
{
    const TestSignal signal(100, 0.1);
    const Quoted cases[] = {
        {"DAQmxCfgSampClkTiming=-201003", -1.0, 100000.5, "to 100000.5 scans/s"},
        {"DAQmxCfgSampClkTiming=-201003", -1.0, 1.0 / 3.0, "to 0.3333333333333333 scans/s"},
        {"DAQmxCreateAOVoltageChan=-201003", -0.123456789012, 1000.0,
         "from -0.123456789012 to 1 V"},
    };
    for (const Quoted &c : cases) {
        SCOPED_TRACE(c.quote);
        TearDown();
        SetUp();
        aoquad_outputs *outputs = openOutputs(c.minVolts, 1.0);
        failWith(c.rules);
        EXPECT_EQ(play(outputs, signal, c.rate, 0), -201003);
        EXPECT_NE(lastError().text.find(c.quote), std::string::npos) << lastError().text;
    }
    // The library's own refusals too.
    aoquad_outputs *none = nullptr;
    EXPECT_EQ(aoquad_outputs_open(nullptr, 2.5e-7, 2.5e-7, &none), AOQUAD_ERROR_INVALID_ARGUMENT);
    EXPECT_NE(lastError().text.find("range 2.5e-07 to 2.5e-07 V"), std::string::npos)
        << lastError().text;
}

struct Attributed {
    const char *rules;
    const char *reported;  // how the final status's text starts
};

// A warning on a write that the start made, on one the worker made, and on
// the worker's wait: the final status, which wait returns, names who made
// the call.
TEST_F(Texts, AWarningNamesTheOperationThatMadeTheDriverCall)
{
    const TestSignal signal(5000, 0.1);
    const Attributed cases[] = {
        {"DAQmxWriteAnalogF64#2=200015", "aoquad_outputs_start: writing scans 1000 to 1999 of 5000"},
        {"DAQmxWriteAnalogF64#4=200015",
         "aoquad_outputs_start (playback): writing scans 3000 to 3999 of 5000"},
        {"DAQmxWaitUntilTaskDone=200015",
         "aoquad_outputs_start (playback): waiting for the generation to end"},
    };
    for (const Attributed &c : cases) {
        SCOPED_TRACE(c.rules);
        TearDown();
        SetUp();
        aoquad_outputs *outputs = openOutputs(-1, 1);
        failWith(c.rules);
        // Blocks of 1000 scans; the buffer holds three of them.
        ASSERT_GE(start(outputs, signal, 6000.0, 1000), 0) << lastError().text;
        EXPECT_EQ(aoquad_outputs_wait(outputs, -1), 200015);
        EXPECT_EQ(lastError().text.rfind(c.reported, 0), 0u) << lastError().text;
    }
}

TEST_F(Texts, TheVersionIsTheHeadersOneThreeZero)
{
    int32 major = -1, minor = -1, patch = -1;
    ASSERT_EQ(aoquad_version(&major, &minor, &patch), 0);
    EXPECT_EQ(major, AOQUAD_VERSION_MAJOR);
    EXPECT_EQ(minor, AOQUAD_VERSION_MINOR);
    EXPECT_EQ(patch, AOQUAD_VERSION_PATCH);
    EXPECT_EQ(major * 10000 + minor * 100 + patch, 10300);
    EXPECT_EQ(aoquad_version(nullptr, nullptr, nullptr), 0);
}

TEST_F(Texts, EveryStatusHasOneLineOfText)
{
    const struct {
        int32 status;
        const char *starts;
    } cases[] = {
        {0, "success"},
        {AOQUAD_ERROR_INVALID_ARGUMENT, "invalid argument"},
        {AOQUAD_ERROR_INVALID_HANDLE, "invalid handle"},
        {AOQUAD_ERROR_BUSY, "busy"},
        {AOQUAD_ERROR_TIMED_OUT, "timed out"},
        {AOQUAD_ERROR_OUT_OF_MEMORY, "out of memory"},
        {AOQUAD_ERROR_DRIVER_MISSING, "driver missing"},
        {AOQUAD_ERROR_ABORTED, "aborted"},
        {AOQUAD_ERROR_NO_STREAM, "no stream"},
        {-200290, "The generation has stopped to prevent the regeneration of old samples"},
        {-1000099, ""},  // none of ours: the driver's word for a code it does not know
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        char text[512] = "?";
        ASSERT_EQ(aoquad_status_text(c.status, text, sizeof text), 0) << lastError().text;
        EXPECT_EQ(std::string(text).rfind(c.starts, 0), 0u) << text;
        EXPECT_EQ(std::string(text).find('\n'), std::string::npos) << text;
    }
    // A buffer too small: cut, terminated and refused; none at all, refused.
    char small[5];
    EXPECT_EQ(aoquad_status_text(0, small, sizeof small), AOQUAD_ERROR_INVALID_ARGUMENT);
    EXPECT_STREQ(small, "succ");
    EXPECT_EQ(aoquad_status_text(0, nullptr, 10), AOQUAD_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(aoquad_status_text(0, small, 0), AOQUAD_ERROR_INVALID_ARGUMENT);
}

}  // namespace
