// The trace: one line per call as it returns, in the order of events, with
// the argument forms the library's tests compare against.
#include "sim_fixture.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <thread>

namespace {

// Registered so that the trace has a callback to print, as fn, and a done line to show.
int32 DAQMX_CALLBACK ignoreDone(TaskHandle, int32, void *) { return 0; }

// The trace's form of a plain address. Not %p, whose format differs between platforms.
std::string hex(const void *pointer)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(pointer)));
    return text;
}

using TraceTest = SimTest;

// A block playback of ten scans at 10 S/s, as the library makes it.
TEST_F(TraceTest, ThePlayersCallsLineByLine)
{
    // From here on each driver call adds a line, so a call added below needs its line in the
    // expected list too.
    startTrace();
    TaskHandle task = nullptr;
    ASSERT_EQ(DAQmxSelfTestDevice(CHASSIS), 0);
    ASSERT_EQ(DAQmxCreateTask("task1", &task), 0);
    ASSERT_EQ(DAQmxCreateAOVoltageChan(task, ALL_OUTPUTS, "", -1.0, 1.0, DAQmx_Val_Volts, ""), 0);
    ASSERT_EQ(DAQmxCfgSampClkTiming(task, "", 10.0, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 10), 0);
    ASSERT_EQ(DAQmxCfgOutputBuffer(task, 10), 0);
    ASSERT_EQ(DAQmxRegisterDoneEvent(task, 0, ignoreDone, nullptr), 0);
    // 10 scans of 4 channels. The trace shows the first four values and then dots.
    const std::vector<double> block(40, 0.01);
    int32 written = 0;
    ASSERT_EQ(DAQmxWriteAnalogF64(task, 10, 0, DAQmx_Val_WaitInfinitely, DAQmx_Val_GroupByScanNumber, block.data(),
                                  &written, nullptr),
              0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    ASSERT_EQ(DAQmxWaitUntilTaskDone(task, DAQmx_Val_WaitInfinitely), 0);
    ASSERT_EQ(DAQmxStopTask(task), 0);
    ASSERT_EQ(DAQmxClearTask(task), 0);
    ASSERT_EQ(DAQmxResetDevice(CHASSIS), 0);
    ASSERT_EQ(DAQmxStopTask(task), -200088);
    char text[2048] = {};
    ASSERT_EQ(DAQmxGetExtendedErrorInfo(text, sizeof text), 0);
    // Constants appear as their numbers: 10348 is DAQmx_Val_Volts, 10280 the rising edge, 10178
    // finite samples. An output argument shows its value after the call, such as the 10 scans
    // written. The done line must come before the line of the wait, which is traced when it
    // returns. The handle prints as #1 even after its task is cleared.
    EXPECT_EQ(traceLines(), (std::vector<std::string>{
                                "DAQmxSelfTestDevice(\"" CHASSIS "\") = 0",
                                "DAQmxCreateTask(\"task1\", #1) = 0",
                                "DAQmxCreateAOVoltageChan(#1, \"" ALL_OUTPUTS "\", \"\", -1, 1, 10348, \"\") = 0",
                                "DAQmxCfgSampClkTiming(#1, \"\", 10, 10280, 10178, 10) = 0",
                                "DAQmxCfgOutputBuffer(#1, 10) = 0",
                                "DAQmxRegisterDoneEvent(#1, 0, fn, NULL) = 0",
                                "DAQmxWriteAnalogF64(#1, 10, 0, -1, 1, [0.01, 0.01, 0.01, 0.01, ...], 10, NULL) = 0",
                                "DAQmxStartTask(#1) = 0",
                                "done(#1, 0)",
                                "DAQmxWaitUntilTaskDone(#1, -1) = 0",
                                "DAQmxStopTask(#1) = 0",
                                "DAQmxClearTask(#1) = 0",
                                "DAQmxResetDevice(\"" CHASSIS "\") = 0",
                                "DAQmxStopTask(#1) = -200088",
                                "DAQmxGetExtendedErrorInfo(\"Task specified is invalid or does not exist.\\n\\nStatus "
                                "Code: -200088\", 2048) = 0",
                            }));
}

TEST_F(TraceTest, ArgumentForms)
{
    startTrace();
    TaskHandle task = nullptr;
    // Quote, backslash, newline and tab get a backslash escape, the other control bytes three
    // octal digits (0x01 becomes \001), and the two UTF-8 bytes at the end pass unchanged.
    ASSERT_EQ(DAQmxCreateTask("a\"b\\c\n\t\x01\x7f\xc3\xa9", &task), 0);
    TaskHandle unknown = handleOf(77);
    // A refused create leaves the handle variable alone, so it prints as the 77 put there, 0x4d.
    // It uses up no number either: the next task made is #2.
    EXPECT_EQ(DAQmxCreateTask("a\"b\\c\n\t\x01\x7f\xc3\xa9", &unknown), -200089);
    EXPECT_EQ(DAQmxCreateTask(nullptr, nullptr), -200604);
    EXPECT_EQ(DAQmxStopTask(nullptr), -200088);
    TaskHandle two = makeTask("two");
    ASSERT_EQ(DAQmxClearTask(two), 0);
    EXPECT_EQ(DAQmxStopTask(two), -200088);
    // Its address is what counts: it serves as callback data and as the reserved pointer, and both
    // must print as that address.
    int data = 0;
    EXPECT_EQ(DAQmxRegisterDoneEvent(task, 0, nullptr, &data), 0);
    TaskHandle pair = nullptr;
    ASSERT_EQ(DAQmxCreateTask("pair", &pair), 0);
    // Two channels, so a write holds twice as many values as scans: 0 scans print [], 2 scans all
    // four values, 3 scans four of the six and dots.
    ASSERT_EQ(DAQmxCreateAOVoltageChan(pair, MODULE "/ao1:2", "", -10, 10, DAQmx_Val_Volts, ""), 0);
    const double values[6] = {0.1, -0.0, 1e-05, 2.5, 100000, -7};
    int32 written = 0;
    EXPECT_EQ(DAQmxWriteAnalogF64(pair, 0, 1, 10, 1, values, &written, nullptr), 0);
    EXPECT_EQ(DAQmxWriteAnalogF64(pair, 2, 1, 10, 1, values, nullptr, nullptr), 0);
    EXPECT_EQ(DAQmxWriteAnalogF64(pair, 3, 1, 10, 1, values, &written, nullptr), -200561);
    EXPECT_EQ(DAQmxWriteAnalogF64(pair, 1, 1, 10, 1, nullptr, nullptr, reinterpret_cast<bool32 *>(&data)), -200604);
    // Only what the arguments say is there is read: of an invalid task
    // nothing, of a task without channels no values.
    const double one = 0.5;
    // The array is a single double, so reading a second value would run past it. For the invalid
    // task the channel count is unknown, hence [...]; for the other, 2 scans of no channels are 0
    // values, hence [].
    EXPECT_EQ(DAQmxWriteAnalogF64(unknown, 1, 1, 10, 1, &one, nullptr, nullptr), -200088);
    EXPECT_EQ(DAQmxWriteAnalogF64(task, 2, 1, 10, 1, &one, nullptr, nullptr), -200478);
    EXPECT_EQ(DAQmxCfgSampClkTiming(pair, "", 1e5, DAQmx_Val_Rising, DAQmx_Val_ContSamps, UINT64_MAX), 0);
    EXPECT_EQ(DAQmxCfgSampClkTiming(pair, "", std::nan(""), DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 1), -200077);
    EXPECT_EQ(DAQmxWaitUntilTaskDone(pair, 0.25), 0);
    // The last failure is the refused NaN rate. The size of its text is taken at run time, so the
    // expected lines need not fix it.
    const int32 needed = DAQmxGetExtendedErrorInfo(nullptr, 0);
    char small[5];
    // Size 0 asks for the needed size, as NULL does. The array is still uninitialised, so the
    // trace must not read it and prints an empty string. With size 5 it gets four characters and
    // the terminator.
    EXPECT_EQ(DAQmxGetExtendedErrorInfo(small, 0), needed);
    EXPECT_EQ(DAQmxGetExtendedErrorInfo(small, sizeof small), 0);
    const std::string n = std::to_string(needed);
    EXPECT_EQ(traceLines(),
              (std::vector<std::string>{
                  "DAQmxCreateTask(\"a\\\"b\\\\c\\n\\t\\001\\177\xc3\xa9\", #1) = 0",
                  "DAQmxCreateTask(\"a\\\"b\\\\c\\n\\t\\001\\177\xc3\xa9\", 0x4d) = -200089",
                  "DAQmxCreateTask(NULL, NULL) = -200604",
                  "DAQmxStopTask(0) = -200088",
                  "DAQmxCreateTask(\"two\", #2) = 0",
                  "DAQmxCreateAOVoltageChan(#2, \"" ALL_OUTPUTS "\", \"\", -1, 1, 10348, \"\") = 0",
                  "DAQmxClearTask(#2) = 0",
                  "DAQmxStopTask(#2) = -200088",
                  "DAQmxRegisterDoneEvent(#1, 0, NULL, " + hex(&data) + ") = 0",
                  "DAQmxCreateTask(\"pair\", #3) = 0",
                  "DAQmxCreateAOVoltageChan(#3, \"" MODULE "/ao1:2\", \"\", -10, 10, 10348, \"\") = 0",
                  "DAQmxWriteAnalogF64(#3, 0, 1, 10, 1, [], 0, NULL) = 0",
                  "DAQmxWriteAnalogF64(#3, 2, 1, 10, 1, [0.1, -0, 1e-05, 2.5], NULL, NULL) = 0",
                  "DAQmxWriteAnalogF64(#3, 3, 1, 10, 1, [0.1, -0, 1e-05, 2.5, ...], 0, NULL) = -200561",
                  "DAQmxWriteAnalogF64(#3, 1, 1, 10, 1, NULL, NULL, " + hex(&data) + ") = -200604",
                  "DAQmxWriteAnalogF64(0x4d, 1, 1, 10, 1, [...], NULL, NULL) = -200088",
                  "DAQmxWriteAnalogF64(#1, 2, 1, 10, 1, [], NULL, NULL) = -200478",
                  "DAQmxCfgSampClkTiming(#3, \"\", 1e+05, 10280, 10123, 18446744073709551615) = 0",
                  "DAQmxCfgSampClkTiming(#3, \"\", nan, 10280, 10178, 1) = -200077",
                  "DAQmxWaitUntilTaskDone(#3, 0.25) = 0",
                  "DAQmxGetExtendedErrorInfo(NULL, 0) = " + n,
                  "DAQmxGetExtendedErrorInfo(\"\", 0) = " + n,
                  "DAQmxGetExtendedErrorInfo(\"Requ\", 5) = 0",
              }));
}

TEST_F(TraceTest, LinesFromManyThreadsStayWholeAndInOrder)
{
    startTrace();
    constexpr int kThreads = 4, kCalls = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kCalls; ++i) {
                const std::string name = "dev" + std::to_string(t) + "_" + std::to_string(i);
                // Each call is expected to fail with -200220. The name carries the thread and call
                // number into the trace, where the result is checked.
                DAQmxSelfTestDevice(name.c_str());
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    const std::vector<std::string> lines = traceLines();
    // 4 * 200 = 800 lines: one lost or split in two would change the count.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kCalls));
    // The call number due next from each thread. Lines of different threads may interleave freely,
    // but those of one thread must count up from 0 without a gap.
    std::vector<int> next(kThreads, 0);
    for (const std::string &line : lines) {
        int t = -1, i = -1;
        char tail[32] = {};
        // %31s leaves room for the terminator in tail. Were two lines run together, tail would
        // hold more than the status and fail the comparison below.
        ASSERT_EQ(std::sscanf(line.c_str(), "DAQmxSelfTestDevice(\"dev%d_%d\") = %31s", &t, &i, tail), 3) << line;
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        EXPECT_EQ(i, next[t]++) << line;
        EXPECT_STREQ(tail, "-200220");
    }
}

}  // namespace
