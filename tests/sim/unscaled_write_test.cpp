// The unscaled writers: DAC codes of the module's 16-bit range, turned
// into volts by the simulator's model of it (no calibration), written as
// any write is. (Captured as volts: see capture_test.cpp.)
#include "sim_fixture.h"

#include "daqmx_timing_api.h"

#include <functional>

namespace {

// Dividing by a power of two keeps this exact in a double, and so are its products with 16-bit
// codes, which is why the outputs can be compared for equality without a tolerance.
constexpr double kStep = 10.0 / 32768;  // volts per code

using UnscaledWriteTest = SimTest;

TEST_F(UnscaledWriteTest, CodesOfEachWriterSetTheirVolts)
{
    struct Case {
        const char *what;
        std::function<int32(TaskHandle, int32 *)> write;  // one scan of four codes, auto-started
    };
    const int16 i16[4] = {-32768, -16384, 0, 32767};
    // Each code is the signed one above plus 32768: 0 stands for -32768 and 65535 for 32767, so
    // all three writers must give the same four voltages.
    const uInt16 u16[4] = {0, 16384, 32768, 65535};  // offset binary
    const int32 i32[4] = {-32768, -16384, 0, 32767};
    const Case cases[] = {
        {"I16", [&](TaskHandle t, int32 *n) { return DAQmxWriteBinaryI16(t, 1, 1, 10, 1, i16, n, nullptr); }},
        {"U16", [&](TaskHandle t, int32 *n) { return DAQmxWriteBinaryU16(t, 1, 1, 10, 1, u16, n, nullptr); }},
        {"I32", [&](TaskHandle t, int32 *n) { return DAQmxWriteBinaryI32(t, 1, 1, 10, 1, i32, n, nullptr); }},
    };
    // Codes are the DAC's: not checked against the channels' -1 to 1 V.
    TaskHandle task = makeTask();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at a count no write reports, so a call that leaves it alone cannot pass.
        int32 written = -1;
        ASSERT_EQ(c.write(task, &written), 0) << errorText();
        EXPECT_EQ(written, 1);
        // The top code stops one step short of 10 V: 32767 * 10 / 32768 = 9.99969482421875.
        EXPECT_EQ(outputs(), (std::vector<double>{-10.0, -5.0, 0.0, 32767 * kStep}));
    }
}

TEST_F(UnscaledWriteTest, A32BitCodeOutsideTheDacsRangeRefusesTheWrite)
{
    TaskHandle task = makeTask();
    // One past each end of the signed 16-bit range, which only the 32-bit writer can be handed.
    for (const int32 bad : {32768, -32769}) {
        // Two scans of four channels, grouped by scan: index 5 is the second scan's ao1, the
        // channel the error must name. The first scan is valid, so a write that stopped at the bad
        // code would report 1, not 0.
        const int32 codes[8] = {0, 0, 0, 0, 100, bad, 0, 0};
        int32 written = -1;
        EXPECT_EQ(DAQmxWriteBinaryI32(task, 2, 1, 10, DAQmx_Val_GroupByScanNumber, codes, &written, nullptr),
                  -200561);
        EXPECT_EQ(written, 0);
        EXPECT_EQ(errorText(), taskError("Attempted writing analog data that is too large or too small.\nChannel "
                                         "Name: " MODULE "/ao1\nRequested Value: " + std::to_string(bad) +
                                             "\nMaximum Value: 32767\nMinimum Value: -32768",
                                         "task1", -200561));
    }
    // Not even the valid 100 for ao0, just before the bad code, got through.
    EXPECT_EQ(outputs(), (std::vector<double>{0, 0, 0, 0}));
    // What any write refuses, these refuse the same way.
    const int16 codes[4] = {};
    EXPECT_EQ(DAQmxWriteBinaryI16(task, 1, 1, 10, 1, nullptr, nullptr, nullptr), -200604);
    EXPECT_EQ(DAQmxWriteBinaryI16(task, -1, 1, 10, 1, codes, nullptr, nullptr), -200077);
    EXPECT_EQ(DAQmxWriteBinaryI16(task, 1, 1, 10, 7, codes, nullptr, nullptr), -200077);
    EXPECT_EQ(errorText(), taskError("Requested value is not a supported value for this property. The property value "
                                     "may be invalid because it conflicts with another property.\nParameter: "
                                     "dataLayout\nRequested Value: 7",
                                     "task1", -200077));
    // The data is null as well, yet the error is the unknown task's: the handle is checked first.
    EXPECT_EQ(DAQmxWriteBinaryU16(handleOf(12345), 1, 1, 10, 1, nullptr, nullptr, nullptr), -200088);
}

TEST_F(UnscaledWriteTest, TheWritersAreTracedAndCountedForFaultRules)
{
    TaskHandle task = makeTask();
    startTrace();
    // Calls are counted per function, so the I16 write before them does not move the rule off the
    // second U16 write.
    ASSERT_EQ(daqmxsim_set_fail("DAQmxWriteBinaryU16#2=-200018"), 0);
    const int16 i16[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uInt16 u16[4] = {32768, 32769, 1, 2};
    int32 written = 0;
    ASSERT_EQ(DAQmxWriteBinaryI16(task, 2, 1, 10, 1, i16, &written, nullptr), 0);
    ASSERT_EQ(DAQmxWriteBinaryU16(task, 1, 1, 10, 1, u16, &written, nullptr), 0);
    EXPECT_EQ(DAQmxWriteBinaryU16(task, 1, 1, 10, 1, u16, &written, nullptr), -200018);  // refused untouched
    EXPECT_EQ(DAQmxWriteBinaryI32(handleOf(12345), 1, 1, 10, 1, nullptr, nullptr, nullptr), -200088);
    // The trace shows at most four codes, then an ellipsis, and the count behind the written
    // pointer. The refused call still shows the 1 left by the write before it. A handle that is no
    // task appears in hex: 12345 is 0x3039.
    const std::vector<std::string> expected = {
        "DAQmxWriteBinaryI16(#1, 2, 1, 10, 1, [1, 2, 3, 4, ...], 2, NULL) = 0",
        "DAQmxWriteBinaryU16(#1, 1, 1, 10, 1, [32768, 32769, 1, 2], 1, NULL) = 0",
        "DAQmxWriteBinaryU16(#1, 1, 1, 10, 1, [32768, 32769, 1, 2], 1, NULL) = -200018",
        "DAQmxWriteBinaryI32(0x3039, 1, 1, 10, 1, NULL, NULL, NULL) = -200088",
    };
    EXPECT_EQ(traceLines(), expected);
}

}  // namespace
