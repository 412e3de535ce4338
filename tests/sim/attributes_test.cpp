// The driver's generic attribute functions: every attribute the simulator
// models, read on its object and, where it can be set, set and read back;
// the string size rules; the misuse codes; channels by the names given at
// their creation; the scalar write.
#include "sim_fixture.h"

#include "daqmx_attribute_api.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>

namespace {

// Checks attribute gets and sets of a simulated DAQmx driver against the values, return codes and
// error texts expected for each object. Small factories bind an object and an attribute id into a
// Get, read() runs it and turns the stored value into text, and expectReads() compares a table of
// such texts. Most tests build a task with the fixture's helpers or load a device layout first,
// since a Get looks nothing up until it is run. Refusals are tested by passing read() a status
// pointer, which turns off its own check for success.
#define MODULE_CHANNELS MODULE "/ao0, " MODULE "/ao1, " MODULE "/ao2, " MODULE "/ao3"

// Chooses the buffer a Get is given and how its bytes are turned into text. It has to match the
// attribute's real type, because the driver call takes an untyped pointer. The kinds ending in s
// are arrays, which need a size query first.
enum class Kind { I32, U32, U64, F64, Text, I32s, F64s };

// A get with the buffer size always passed: the simulator reads it only
// for a string attribute, as a C caller passes it.
using Get = std::function<int32(void *value, uInt32 size)>;

// The id is captured by value because the returned closure outlives this call's parameters. The
// driver is called only when the closure runs, so a Get can be built before it is needed.
Get systemInfo(int32 id)
{
    return [id](void *v, uInt32 n) { return DAQmxGetSystemInfoAttribute(id, v, n); };
}
Get device(const char *name, int32 id)
{
    // The closure keeps the pointer and not the characters, so the name must outlive the Get.
    // String literals do.
    return [name, id](void *v, uInt32 n) { return DAQmxGetDeviceAttribute(name, id, v, n); };
}
Get physical(const char *name, int32 id)
{
    return [name, id](void *v, uInt32 n) { return DAQmxGetPhysicalChanAttribute(name, id, v, n); };
}
// The handle is not checked here, so a test can pass the handle of no task and see the driver's
// own error.
Get taskAttr(TaskHandle t, int32 id)
{
    return [t, id](void *v, uInt32 n) { return DAQmxGetTaskAttribute(t, id, v, n); };
}
// The name may be a single channel, a list, a range such as ao0:3, or an empty string for all
// channels of the task.
Get channel(TaskHandle t, const char *name, int32 id)
{
    return [t, name, id](void *v, uInt32 n) { return DAQmxGetChanAttribute(t, name, id, v, n); };
}
Get timing(TaskHandle t, int32 id)
{
    return [t, id](void *v, uInt32 n) { return DAQmxGetTimingAttribute(t, id, v, n); };
}
Get writeAttr(TaskHandle t, int32 id)
{
    return [t, id](void *v, uInt32 n) { return DAQmxGetWriteAttribute(t, id, v, n); };
}
Get buffer(TaskHandle t, int32 id)
{
    return [t, id](void *v, uInt32 n) { return DAQmxGetBufferAttribute(t, id, v, n); };
}

// Stream output keeps six significant digits by default, so 0.1 gives "0.1" and 100000 gives
// "100000", but 1000000 would give "1e+06". Expected texts in the tables must be written in this
// form.
std::string shortest(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// An array as the driver's client reads it: its size first, with size 0.
std::string readArray(const Get &get, Kind kind, int32 *status)
{
    // The answer is either the element count or a negative error code. For an attribute that is
    // refused, the code therefore already comes from this first call.
    const int32 size = get(nullptr, 0);
    // Eight elements are room enough for the arrays read here. Both buffers start at zero, and
    // only the one matching the kind is filled.
    int32 ints[8] = {};
    float64 numbers[8] = {};
    int32 result = size;
    // The second call is made only when the array fits, and its status then replaces the size. For
    // the voltage ranges, size is 2, the second call returns 0 and the text becomes "[-10, 10]". A
    // size above 8 stays in result as a positive number, which fails the check for 0.
    if (size >= 0 && size <= 8)
        result = kind == Kind::I32s ? get(ints, static_cast<uInt32>(size)) : get(numbers, static_cast<uInt32>(size));
    // A caller that passes status wants to judge the code itself. Without it, anything but 0 fails
    // the test here.
    if (status)
        *status = result;
    else
        EXPECT_EQ(result, 0) << errorText();
    std::string text = "[";
    // With a negative size the loop does not run, so a refused read gives "[]".
    for (int32 i = 0; i < size && i < 8; ++i)
        text += (i ? ", " : "") + (kind == Kind::I32s ? std::to_string(ints[i]) : shortest(numbers[i]));
    return text + "]";
}

// The value a get stored, as text: numbers in their shortest form.
std::string read(const Get &get, Kind kind, int32 *status = nullptr)
{
    // Arrays need two calls and a typed buffer, so they leave before the scalar union is used.
    if (kind == Kind::I32s || kind == Kind::F64s)
        return readArray(get, kind, status);
    // One storage place for every scalar type: the get writes through its address, and the switch
    // below reads the member that matches the kind.
    union {
        int32 i32;
        uInt32 u32;
        uInt64 u64;
        float64 f64;
    } value;
    // Fills the value with a pattern no test expects, so that a get which reports success without
    // storing anything shows up. An untouched U32 would read 2779096485 rather than a plausible 0.
    std::memset(&value, 0xA5, sizeof value);
    char text[256];
    // The size matters for text only, where it has to be the real buffer size. Size 0 for a string
    // would ask for the needed length instead of the characters.
    const int32 result = kind == Kind::Text ? get(text, sizeof text) : get(&value, 0);
    if (status)
        *status = result;
    else
        EXPECT_EQ(result, 0) << errorText();
    switch (kind) {
    case Kind::I32: return std::to_string(value.i32);
    case Kind::U32: return std::to_string(value.u32);
    case Kind::U64: return std::to_string(value.u64);
    case Kind::F64: return shortest(value.f64);
    case Kind::Text: return text;
    // Reached by no kind: the two array kinds have already returned above.
    default: return {};
    }
}

// Reads a float64 attribute without the size argument, as a caller of a numeric attribute may. An
// empty name asks for the value of all the task's channels.
double readNumber(TaskHandle task, const char *name, int32 id)
{
    // No test expects -99, so a get that stores nothing also fails the caller's comparison.
    float64 value = -99;
    EXPECT_EQ(DAQmxGetChanAttribute(task, name, id, &value), 0) << errorText();
    return value;
}

// A table's reads: what each is, how to get it, its kind and its value.
struct ReadCase {
    // Names the row in a failure message and plays no part in the comparison.
    std::string what;
    Get get;
    Kind kind;
    // Text in the form read() produces, so numbers, strings and arrays can share one table.
    std::string expected;
};

void expectReads(const std::vector<ReadCase> &cases)
{
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.what);
        // No status is passed, so a row must both return 0 and give the expected text. A failing
        // row does not stop the rows after it.
        EXPECT_EQ(read(c.get, c.kind), c.expected);
    }
}

using AttributesTest = SimTest;

TEST_F(AttributesTest, EveryAttributeReadsOnItsObject)
{
    // 100 samples per channel at a rate of 1000. The rows for samples per channel, buffer size and
    // sample clock rate repeat these numbers.
    TaskHandle task = makeTimedTask(100, 1000);
    // Nothing has been written or started yet, so the write position and the total generated are 0
    // and the space available is the whole buffer of 100. Rows that name several channels work
    // because those channels share one value.
    expectReads({
        {"major version", systemInfo(DAQmx_Sys_NIDAQMajorVersion), Kind::U32, "23"},
        {"minor version", systemInfo(DAQmx_Sys_NIDAQMinorVersion), Kind::U32, "8"},
        {"update version", systemInfo(DAQmx_Sys_NIDAQUpdateVersion), Kind::U32, "0"},
        {"device names", systemInfo(DAQmx_Sys_DevNames), Kind::Text, CHASSIS ", " MODULE},
        {"saved tasks", systemInfo(DAQmx_Sys_Tasks), Kind::Text, ""},
        {"module's product", device(MODULE, DAQmx_Dev_ProductType), Kind::Text, "NI 9263"},
        {"chassis's product", device(CHASSIS, DAQmx_Dev_ProductType), Kind::Text, "cDAQ-9181"},
        {"module's outputs", device(MODULE, DAQmx_Dev_AO_PhysicalChans), Kind::Text, MODULE_CHANNELS},
        {"chassis's outputs", device(CHASSIS, DAQmx_Dev_AO_PhysicalChans), Kind::Text, ""},
        {"module's inputs", device(MODULE, DAQmx_Dev_AI_PhysicalChans), Kind::Text, ""},
        {"module simulated", device(MODULE, DAQmx_Dev_IsSimulated), Kind::U32, "1"},
        {"chassis simulated", device("cdaq1", DAQmx_Dev_IsSimulated), Kind::U32, "1"},
        {"task name", taskAttr(task, DAQmx_Task_Name), Kind::Text, "task1"},
        {"task channels", taskAttr(task, DAQmx_Task_Channels), Kind::Text, MODULE_CHANNELS},
        {"task channel count", taskAttr(task, DAQmx_Task_NumChans), Kind::U32, "4"},
        {"channel type", channel(task, MODULE "/ao1", DAQmx_ChanType), Kind::I32, "10102"},
        {"AO max", channel(task, MODULE "/ao1", DAQmx_AO_Max), Kind::F64, "1"},
        {"AO min", channel(task, MODULE "/ao1", DAQmx_AO_Min), Kind::F64, "-1"},
        {"AO resolution", channel(task, MODULE "/ao1", DAQmx_AO_Resolution), Kind::F64, "16"},
        {"resolution units", channel(task, MODULE "/ao1", DAQmx_AO_ResolutionUnits), Kind::I32, "10109"},
        {"DAC range high", channel(task, MODULE "/ao1", DAQmx_AO_DAC_Rng_High), Kind::F64, "10"},
        {"DAC range low", channel(task, MODULE "/ao1", DAQmx_AO_DAC_Rng_Low), Kind::F64, "-10"},
        {"all channels' max", channel(task, "", DAQmx_AO_Max), Kind::F64, "1"},
        {"a range's type", channel(task, MODULE "/ao0:3", DAQmx_ChanType), Kind::I32, "10102"},
        {"sample clock rate", timing(task, DAQmx_SampClk_Rate), Kind::F64, "1000"},
        {"sample mode", timing(task, DAQmx_SampQuant_SampMode), Kind::I32, "10178"},
        {"samples per channel", timing(task, DAQmx_SampQuant_SampPerChan), Kind::U64, "100"},
        {"regeneration", writeAttr(task, DAQmx_Write_RegenMode), Kind::I32, "10097"},
        {"write channel count", writeAttr(task, DAQmx_Write_NumChans), Kind::U32, "4"},
        {"space available", writeAttr(task, DAQmx_Write_SpaceAvail), Kind::U32, "100"},
        {"total generated", writeAttr(task, DAQmx_Write_TotalSampPerChanGenerated), Kind::U64, "0"},
        {"write position", writeAttr(task, DAQmx_Write_CurrWritePos), Kind::U64, "0"},
        {"buffer size", buffer(task, DAQmx_Buf_Output_BufSize), Kind::U32, "100"},
    });
}

TEST_F(AttributesTest, TheStreamAttributesFollowTheGeneration)
{
    // 300 samples per channel go through a buffer of 100, so the data cannot all be written before
    // the start.
    TaskHandle task = makeStreamTask(300, 100, 1000);
    ASSERT_EQ(write(task, ramp(60)), 0);
    EXPECT_EQ(read(writeAttr(task, DAQmx_Write_RegenMode), Kind::I32), "10158");
    // The buffer holds 100 samples per channel and 60 are waiting, which leaves 40.
    EXPECT_EQ(read(writeAttr(task, DAQmx_Write_SpaceAvail), Kind::U32), "40");
    EXPECT_EQ(read(writeAttr(task, DAQmx_Write_CurrWritePos), Kind::U64), "60");
    // The start has to come before the second write: only 40 places are free, and the 240 samples
    // fit only as the generation drains the buffer.
    ASSERT_EQ(DAQmxStartTask(task), 0);
    // 60 + 240 makes the 300 the task is to generate, so the task can finish and the wait can
    // return.
    ASSERT_EQ(write(task, ramp(240)), 0);
    // A timeout of -1 waits without limit. The counters are read afterwards, when they no longer
    // move.
    ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    EXPECT_EQ(read(writeAttr(task, DAQmx_Write_TotalSampPerChanGenerated), Kind::U64), "300");
    EXPECT_EQ(read(writeAttr(task, DAQmx_Write_CurrWritePos), Kind::U64), "300");
}

TEST_F(AttributesTest, SettableAttributesReadBackWhatWasSet)
{
    TaskHandle task = makeTimedTask(100, 1000);
    // The value is a variadic argument, so its C++ type has to match the attribute: 5.0 for a
    // float64, where a plain 5 would be passed as an int.
    ASSERT_EQ(DAQmxSetChanAttribute(task, MODULE "/ao1", DAQmx_AO_Max, 5.0), 0) << errorText();
    ASSERT_EQ(DAQmxSetChanAttribute(task, MODULE "/ao1", DAQmx_AO_Min, -2.5), 0) << errorText();
    EXPECT_EQ(readNumber(task, MODULE "/ao1", DAQmx_AO_Max), 5.0);
    // The maximum and the minimum are set by separate calls, and each must keep the other's new
    // value.
    EXPECT_EQ(readNumber(task, MODULE "/ao1", DAQmx_AO_Min), -2.5);
    EXPECT_EQ(readNumber(task, MODULE "/ao0", DAQmx_AO_Max), 1.0);  // the others keep theirs
    // The new range is the one writes are checked against.
    std::vector<double> scan = {0, 4.5, 0, 0};
    int32 written = 0;
    // One sample for each of the four channels in channel order, so 4.5 goes to ao1. It would be
    // outside the old maximum of 1 and is inside the new one of 5.
    EXPECT_EQ(DAQmxWriteAnalogF64(task, 1, 0, 10, 1, scan.data(), &written, nullptr), 0);
    scan = {0, 5.5, 0, 0};
    // 5.5 is above ao1's new maximum of 5, so the whole write is refused.
    EXPECT_EQ(DAQmxWriteAnalogF64(task, 1, 0, 10, 1, scan.data(), &written, nullptr), -200561);
    // Several channels at once, by a range.
    ASSERT_EQ(DAQmxSetChanAttribute(task, MODULE "/ao0:3", DAQmx_AO_Max, 2.0), 0) << errorText();
    // An empty name gives one number here because all four channels now hold 2, including ao1,
    // which had 5 before.
    EXPECT_EQ(readNumber(task, "", DAQmx_AO_Max), 2.0);
    // The module's only DAC range can be set, as it is.
    EXPECT_EQ(DAQmxSetChanAttribute(task, "", DAQmx_AO_DAC_Rng_High, 10.0), 0) << errorText();
    EXPECT_EQ(DAQmxSetChanAttribute(task, "", DAQmx_AO_DAC_Rng_Low, -10.0), 0) << errorText();
    EXPECT_EQ(readNumber(task, "", DAQmx_AO_DAC_Rng_High), 10.0);

    // Setting the mode both ways shows that the getter follows the setter, since the second value
    // is also the one a new timed task starts with.
    ASSERT_EQ(DAQmxSetWriteAttribute(task, DAQmx_Write_RegenMode, DAQmx_Val_DoNotAllowRegen), 0) << errorText();
    EXPECT_EQ(read(writeAttr(task, DAQmx_Write_RegenMode), Kind::I32), "10158");
    ASSERT_EQ(DAQmxSetWriteAttribute(task, DAQmx_Write_RegenMode, DAQmx_Val_AllowRegen), 0) << errorText();
    EXPECT_EQ(read(writeAttr(task, DAQmx_Write_RegenMode), Kind::I32), "10097");

    // The braces fix the argument's type as uInt32, because a variadic call does not convert it to
    // what the attribute needs.
    ASSERT_EQ(DAQmxSetBufferAttribute(task, DAQmx_Buf_Output_BufSize, uInt32{50}), 0) << errorText();
    EXPECT_EQ(read(buffer(task, DAQmx_Buf_Output_BufSize), Kind::U32), "50");
    // Nothing has been written, so the space available shrinks with the buffer, from 100 to 50.
    EXPECT_EQ(read(writeAttr(task, DAQmx_Write_SpaceAvail), Kind::U32), "50");
}

TEST_F(AttributesTest, ValuesTheModuleCannotTakeAreRefusedWithTheirLimits)
{
    TaskHandle task = makeTask();
    // 12 is above the module's limit of 10. The full message is compared below, so the requested
    // value, both limits and the channel's name are all checked.
    EXPECT_EQ(DAQmxSetChanAttribute(task, MODULE "/ao2", DAQmx_AO_Max, 12.0), -200077);
    EXPECT_EQ(errorText(), taskError(std::string("Requested value is not a supported value for this property. The "
                                                 "property value may be invalid because it conflicts with another "
                                                 "property.\nProperty: AO.Max\nRequested Value: 12\nMaximum "
                                                 "Value: 10\nMinimum Value: -10\nChannel Name: ") +
                                         MODULE "/ao2",
                                     "task1", -200077));
    // The DAC range is a fixed choice and not an interval, so 5 is refused although it lies below
    // 10, and the message lists possible values instead of limits.
    EXPECT_EQ(DAQmxSetChanAttribute(task, "", DAQmx_AO_DAC_Rng_High, 5.0), -200077);
    EXPECT_NE(errorText().find("Property: AO.DAC.Rng.High\nRequested Value: 5\nPossible Values: 10"),
              std::string::npos);
    // Below the minimum is not a range at all.
    EXPECT_EQ(DAQmxSetChanAttribute(task, "", DAQmx_AO_Max, -1.0), -200082);
    // 1 is neither of the two regeneration modes, and an unknown mode gets the same code as a
    // number out of limits.
    EXPECT_EQ(DAQmxSetWriteAttribute(task, DAQmx_Write_RegenMode, 1), -200077);
    EXPECT_EQ(readNumber(task, "", DAQmx_AO_Max), 1.0);  // nothing changed
}

TEST_F(AttributesTest, AnUnknownIdAndOneOfAnotherObjectAreRefused)
{
    // This task has a name of its own because the error texts below must quote it. It has no
    // sample clock, which the SampClk.Rate case relies on.
    TaskHandle software = makeTask("software");
    // Passing its address to read() stops that function from demanding success, so the refusals
    // can be compared here.
    int32 status = 0;
    read(taskAttr(software, 0x7777), Kind::U32, &status);
    EXPECT_EQ(status, -200197);
    // The simulator has no property name for an unknown id, so the message gives the id in
    // hexadecimal.
    EXPECT_NE(errorText().find("Property ID: 0x7777"), std::string::npos) << errorText();
    // The setter refuses an unknown id with the same code as the getter.
    EXPECT_EQ(DAQmxSetWriteAttribute(software, 0x7777, 1), -200197);
    // Modelled, but for another object, or for a task with a sample clock.
    const std::string not_applicable = "Specified property is not supported by the device or is not applicable "
                                       "to the task.";
    read(taskAttr(software, DAQmx_AO_Max), Kind::F64, &status);
    EXPECT_EQ(status, -200452);
    EXPECT_EQ(errorText(), taskError(not_applicable + "\nProperty: AO.Max", "software", -200452));
    read(timing(software, DAQmx_SampClk_Rate), Kind::F64, &status);
    EXPECT_EQ(status, -200452);
    EXPECT_EQ(errorText(), taskError(not_applicable + "\nProperty: SampClk.Rate", "software", -200452));
    // A task's attribute asked of the system is refused like a channel's attribute asked of a
    // task.
    read(systemInfo(DAQmx_Task_Name), Kind::Text, &status);
    EXPECT_EQ(status, -200452);
    // No task, no device: the object's own error first.
    read(taskAttr(handleOf(12345), DAQmx_Task_Name), Kind::Text, &status);
    EXPECT_EQ(status, -200088);
    read(device(CHASSIS "Mod2", DAQmx_Dev_ProductType), Kind::Text, &status);
    EXPECT_EQ(status, -200220);
    // A value of another type needs a place to go.
    EXPECT_EQ(DAQmxGetTaskAttribute(software, DAQmx_Task_NumChans, nullptr), -200604);
}

TEST_F(AttributesTest, AStringsSizeIsAskedWithSizeZeroAndATooSmallBufferGetsWhatFits)
{
    const std::string names = CHASSIS ", " MODULE;
    // The driver counts the terminating zero in the size, which std::string::size() leaves out.
    const int32 needed = static_cast<int32>(names.size() + 1);
    char text[64];
    // A known filling shows whether a call that only asks for the size writes into the buffer.
    std::memset(text, 'x', sizeof text);
    // Size 0: the size needed, terminator included, whatever the pointer.
    EXPECT_EQ(DAQmxGetSystemInfoAttribute(DAQmx_Sys_DevNames, text, uInt32{0}), needed);
    EXPECT_EQ(text[0], 'x');
    EXPECT_EQ(DAQmxGetSystemInfoAttribute(DAQmx_Sys_DevNames, nullptr, uInt32{0}), needed);
    // This module has no inputs, so the string is empty, and an empty string still needs one byte
    // for its terminator.
    EXPECT_EQ(DAQmxGetDeviceAttribute(MODULE, DAQmx_Dev_AI_PhysicalChans, text, uInt32{0}), 1);
    // A NULL buffer of some size is a caller's mistake.
    EXPECT_EQ(DAQmxGetSystemInfoAttribute(DAQmx_Sys_DevNames, nullptr, uInt32{10}), -200604);
    // Too small: cut and terminated.
    EXPECT_EQ(DAQmxGetSystemInfoAttribute(DAQmx_Sys_DevNames, text, uInt32{5}), -200228);
    // A buffer of 5 holds four characters and the terminator.
    EXPECT_STREQ(text, names.substr(0, 4).c_str());
    EXPECT_NE(errorText().find("Buffer is too small to fit the string."), std::string::npos);
    // One byte short is still an error: all the characters would fit, but not the terminator.
    EXPECT_EQ(DAQmxGetSystemInfoAttribute(DAQmx_Sys_DevNames, text, uInt32(needed - 1)), -200228);
    // Exactly the size needed.
    EXPECT_EQ(DAQmxGetSystemInfoAttribute(DAQmx_Sys_DevNames, text, uInt32(needed)), 0);
    EXPECT_EQ(text, names);
}

TEST_F(AttributesTest, ChannelsAreKnownByTheNamesGivenAtTheirCreation)
{
    TaskHandle task = nullptr;
    ASSERT_EQ(DAQmxCreateTask("named", &task), 0);
    // Two names for two channels are given out in order. The limits differ from those of the next
    // pair, so a read shows which channel answered.
    ASSERT_EQ(DAQmxCreateAOVoltageChan(task, MODULE "/ao0:1", "left, right", -2, 2, DAQmx_Val_Volts, nullptr), 0);
    ASSERT_EQ(DAQmxCreateAOVoltageChan(task, MODULE "/ao2:3", "pair", -3, 3, DAQmx_Val_Volts, nullptr), 0);
    // One name for several channels gets a number appended, counted from 0 and not from the
    // physical channel: ao2 and ao3 become pair0 and pair1.
    EXPECT_EQ(read(taskAttr(task, DAQmx_Task_Channels), Kind::Text), "left, right, pair0, pair1");
    EXPECT_EQ(readNumber(task, "right", DAQmx_AO_Max), 2.0);
    // Channel names are matched without regard to case.
    EXPECT_EQ(readNumber(task, "PAIR1", DAQmx_AO_Max), 3.0);
    EXPECT_EQ(readNumber(task, "left, right", DAQmx_AO_Min), -2.0);
    ASSERT_EQ(DAQmxSetChanAttribute(task, "pair0", DAQmx_AO_Max, 1.5), 0) << errorText();
    // Only pair0 was named in the set, so pair1 keeps the 3 from its creation although both came
    // from one call.
    EXPECT_EQ(readNumber(task, "pair0", DAQmx_AO_Max), 1.5);
    EXPECT_EQ(readNumber(task, "pair1", DAQmx_AO_Max), 3.0);
    // A named channel is no longer known by its physical channel's name.
    float64 value = 0;
    EXPECT_EQ(DAQmxGetChanAttribute(task, MODULE "/ao0", DAQmx_AO_Max, &value), -200486);
    EXPECT_EQ(errorText(), taskError("Specified channel is not in the task.\nChannel Name: " MODULE "/ao0", "named",
                                     -200486));
    // A name already in the task, or names that do not match the channels.
    TaskHandle other = nullptr;
    ASSERT_EQ(DAQmxCreateTask("other", &other), 0);
    ASSERT_EQ(DAQmxCreateAOVoltageChan(other, MODULE "/ao0", "x", -1, 1, DAQmx_Val_Volts, nullptr), 0);
    // "X" counts as the name "x" already in the task, since case makes no difference.
    EXPECT_EQ(DAQmxCreateAOVoltageChan(other, MODULE "/ao1", "X", -1, 1, DAQmx_Val_Volts, nullptr), -200489);
    // Three channels with two names: neither one name for all nor one for each.
    EXPECT_EQ(DAQmxCreateAOVoltageChan(other, MODULE "/ao1:3", "a, b", -1, 1, DAQmx_Val_Volts, nullptr), -200077);
    // Both refused calls must leave nothing behind, so the task still has its first channel alone.
    EXPECT_EQ(read(taskAttr(other, DAQmx_Task_NumChans), Kind::U32), "1");
}

// A lab's layout: a cDAQ-9178 with its sixteen-channel module in slot 3
// listed before the four-channel one in slot 1, a cDAQ-9185 and a
// cDAQ-9181 with no module.
#define LAB                                                                                                        \
    CHASSIS "=cDAQ-9178;" CHASSIS "Mod3=NI 9264;" CHASSIS "Mod1=NI 9263;net=cDAQ-9185;netMod4=NI 9263;"         \
            "one=cDAQ-9181"
// Adjacent string literals are joined, so MOD3 "/ao7" becomes one name at compile time. That works
// only while this stays a literal.
#define MOD3 CHASSIS "Mod3"

TEST_F(AttributesTest, EveryDeviceOfALayoutTellsOfItself)
{
    // The layout has to be in place before any device is read, and the rest of the test means
    // nothing without it, so a failure stops here.
    ASSERT_EQ(daqmxsim_set_devices(LAB), 0);
    std::string mod3_channels;
    // Builds the list from ao0 to ao15 with a separator before each name but the first.
    for (int c = 0; c < 16; ++c)
        mod3_channels += (c ? ", " MOD3 "/ao" : MOD3 "/ao") + std::to_string(c);
    // The label is the device's name with the attribute's number, so that each row of the long
    // table below can be found in a failure.
    const auto of = [](const char *name, int32 id, Kind kind, std::string expected) {
        return ReadCase{std::string(name) + " " + std::to_string(id), device(name, id), kind, std::move(expected)};
    };
    // The table covers chassis and modules, including a chassis without modules, whose lists are
    // empty. The NETMOD4 row gives a device name in another case than the layout does and must
    // still find it.
    expectReads({
        of(CHASSIS, DAQmx_Dev_ProductType, Kind::Text, "cDAQ-9178"),
        of(CHASSIS, DAQmx_Dev_ProductCategory, Kind::I32, "14658"),
        of(CHASSIS, DAQmx_Dev_ProductNum, Kind::U32, std::to_string(0x7460)),
        of(CHASSIS, DAQmx_Dev_IsSimulated, Kind::U32, "1"),
        of(CHASSIS, DAQmx_Dev_AO_PhysicalChans, Kind::Text, ""),
        of(CHASSIS, DAQmx_Dev_AI_PhysicalChans, Kind::Text, ""),
        // Modules by slot, whatever the order listed.
        of(CHASSIS, DAQmx_Dev_Chassis_ModuleDevNames, Kind::Text, MODULE ", " MOD3),
        of(CHASSIS, DAQmx_Dev_Terminals, Kind::Text, "/" CHASSIS "/PFI0, /" CHASSIS "/PFI1"),
        of("net", DAQmx_Dev_ProductType, Kind::Text, "cDAQ-9185"),
        of("net", DAQmx_Dev_Terminals, Kind::Text, "/net/PFI0, /net/PFI1"),
        of("net", DAQmx_Dev_Chassis_ModuleDevNames, Kind::Text, "netMod4"),
        of("one", DAQmx_Dev_ProductType, Kind::Text, "cDAQ-9181"),
        of("one", DAQmx_Dev_Terminals, Kind::Text, ""),
        of("one", DAQmx_Dev_Chassis_ModuleDevNames, Kind::Text, ""),
        of(MOD3, DAQmx_Dev_ProductType, Kind::Text, "NI 9264"),
        of(MOD3, DAQmx_Dev_ProductCategory, Kind::I32, "14659"),
        of(MOD3, DAQmx_Dev_ProductNum, Kind::U32, std::to_string(0x7334)),
        of(MOD3, DAQmx_Dev_IsSimulated, Kind::U32, "1"),
        of(MOD3, DAQmx_Dev_AO_PhysicalChans, Kind::Text, mod3_channels),
        of(MOD3, DAQmx_Dev_AO_MaxRate, Kind::F64, "25000"),
        of(MOD3, DAQmx_Dev_AO_MinRate, Kind::F64, "0.1"),
        of(MOD3, DAQmx_Dev_AO_VoltageRngs, Kind::F64s, "[-10, 10]"),
        of(MOD3, DAQmx_Dev_AO_SampClkSupported, Kind::U32, "1"),
        of(MOD3, DAQmx_Dev_AO_SupportedOutputTypes, Kind::I32s, "[10322]"),
        of(MOD3, DAQmx_Dev_AO_SampModes, Kind::I32s, "[10178, 10123]"),
        of(MOD3, DAQmx_Dev_CompactDAQ_ChassisDevName, Kind::Text, CHASSIS),
        of(MOD3, DAQmx_Dev_CompactDAQ_SlotNum, Kind::U32, "3"),
        // A module's terminals are its chassis's.
        of(MOD3, DAQmx_Dev_Terminals, Kind::Text, "/" CHASSIS "/PFI0, /" CHASSIS "/PFI1"),
        of(MODULE, DAQmx_Dev_ProductType, Kind::Text, "NI 9263"),
        of(MODULE, DAQmx_Dev_AO_MaxRate, Kind::F64, "100000"),
        of(MODULE, DAQmx_Dev_CompactDAQ_SlotNum, Kind::U32, "1"),
        of("NETMOD4", DAQmx_Dev_CompactDAQ_ChassisDevName, Kind::Text, "net"),
        of("netMod4", DAQmx_Dev_AO_PhysicalChans, Kind::Text, "netMod4/ao0, netMod4/ao1, netMod4/ao2, netMod4/ao3"),
    });
    // The system lists devices in the order of the layout, so Mod3 comes before the module in slot
    // 1, while the chassis lists its own modules by slot.
    EXPECT_EQ(read(systemInfo(DAQmx_Sys_DevNames), Kind::Text),
              CHASSIS ", " MOD3 ", " MODULE ", net, netMod4, one");

    // A serial number for each device, the same for the same layout.
    std::vector<std::string> serials;
    // "one" comes last on purpose: its serial number is compared again at the end through
    // serials.back().
    for (const char *name : {CHASSIS, MOD3, MODULE, "net", "netMod4", "one"})
        serials.push_back(read(device(name, DAQmx_Dev_SerialNum), Kind::U32));
    // Sorting works on a copy, because the order of serials must stay that of the names above.
    std::vector<std::string> distinct = serials;
    std::sort(distinct.begin(), distinct.end());
    // After sorting, equal numbers are neighbours. std::unique returns the end only if it found
    // none, so this holds exactly when all six differ.
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());
    // Loading the same layout again builds the devices anew, and the serial number must come out
    // the same.
    ASSERT_EQ(daqmxsim_set_devices(LAB), 0);
    EXPECT_EQ(read(device("one", DAQmx_Dev_SerialNum), Kind::U32), serials.back());
}

TEST_F(AttributesTest, APropertyOfAModuleIsNoChassissAndTheOtherWayRound)
{
    ASSERT_EQ(daqmxsim_set_devices(LAB), 0);
    const std::string not_applicable = "Specified property is not supported by the device or is not applicable "
                                       "to the task.";
    struct Case {
        const char *device;
        int32 id;
        Kind kind;
        // The property's name as the error message spells it, which differs from the constant's
        // name.
        const char *property;
    };
    const Case cases[] = {
        {CHASSIS, DAQmx_Dev_AO_MaxRate, Kind::F64, "Dev.AO.MaxRate"},
        {CHASSIS, DAQmx_Dev_AO_MinRate, Kind::F64, "Dev.AO.MinRate"},
        {CHASSIS, DAQmx_Dev_AO_VoltageRngs, Kind::F64s, "Dev.AO.VoltageRngs"},
        {CHASSIS, DAQmx_Dev_AO_SampClkSupported, Kind::U32, "Dev.AO.SampClkSupported"},
        {CHASSIS, DAQmx_Dev_AO_SupportedOutputTypes, Kind::I32s, "Dev.AO.SupportedOutputTypes"},
        {CHASSIS, DAQmx_Dev_AO_SampModes, Kind::I32s, "Dev.AO.SampModes"},
        {CHASSIS, DAQmx_Dev_CompactDAQ_ChassisDevName, Kind::Text, "Dev.CompactDAQ.ChassisDevName"},
        {"one", DAQmx_Dev_CompactDAQ_SlotNum, Kind::U32, "Dev.CompactDAQ.SlotNum"},
        {MOD3, DAQmx_Dev_Chassis_ModuleDevNames, Kind::Text, "Dev.Chassis.ModuleDevNames"},
    };
    // All but the last row ask a chassis for a module's property. The last asks a module for a
    // chassis's.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.property);
        int32 status = 0;
        // For the array kinds, this status comes from the size query, which is refused before any
        // buffer is passed.
        read(device(c.device, c.id), c.kind, &status);
        EXPECT_EQ(status, -200452);
        // The text is put together by hand because a device error names the device and not a task.
        EXPECT_EQ(errorText(), not_applicable + "\nProperty: " + c.property + "\nDevice: " + c.device +
                                   "\n\nStatus Code: -200452");
    }
}

// The driver's rule for arrays: size 0 returns the number of elements.
TEST_F(AttributesTest, AnArraysSizeIsAskedWithSizeZeroAndATooSmallOneGetsWhatFits)
{
    // One element more than the attribute has, all set to 7, which is none of its values. Each
    // element still holding 7 was not written.
    float64 ranges[3] = {7, 7, 7};
    EXPECT_EQ(DAQmxGetDeviceAttribute(MODULE, DAQmx_Dev_AO_VoltageRngs, ranges, uInt32{0}), 2);
    EXPECT_EQ(DAQmxGetDeviceAttribute(MODULE, DAQmx_Dev_AO_VoltageRngs, nullptr, uInt32{0}), 2);
    // Asking for the size leaves the array alone even when a pointer is given.
    EXPECT_EQ(ranges[0], 7.0);
    EXPECT_EQ(DAQmxGetDeviceAttribute(MODULE, DAQmx_Dev_AO_VoltageRngs, nullptr, uInt32{2}), -200604);
    // Room for one of two values: the first is stored, the second is left out, and the code is an
    // error although the array has changed.
    EXPECT_EQ(DAQmxGetDeviceAttribute(MODULE, DAQmx_Dev_AO_VoltageRngs, ranges, uInt32{1}), -200234);
    EXPECT_EQ(errorText(), "Buffer is too small to fit the array. Pass an array of the size needed: a size of 0 "
                           "returns it.\nBuffer Size: 1\nRequired Size: 2\n\nStatus Code: -200234");
    EXPECT_EQ(ranges[0], -10.0);
    EXPECT_EQ(ranges[1], 7.0);
    EXPECT_EQ(DAQmxGetDeviceAttribute(MODULE, DAQmx_Dev_AO_VoltageRngs, ranges, uInt32{3}), 0);
    EXPECT_EQ(ranges[1], 10.0);
    // With more room than needed, the elements past the end of the data are left as they were.
    EXPECT_EQ(ranges[2], 7.0);
}

TEST_F(AttributesTest, ThePhysicalChannelsOfEveryModuleTellTheirOutputTypes)
{
    ASSERT_EQ(daqmxsim_set_devices(LAB), 0);
    struct Case {
        const char *channel;
        int32 id;
        int32 status;
    };
    // The rows go around the valid names: ao15 is the last of sixteen channels, ao16 is one past
    // it, a range is not a single channel, and a chassis has no channels. An unknown device gets a
    // different code from an unknown channel. The last row has a good channel with a device's
    // attribute.
    const Case cases[] = {
        {MOD3 "/ao15", DAQmx_PhysicalChan_AO_SupportedOutputTypes, 0},
        {"netmod4/AO0", DAQmx_PhysicalChan_AO_SupportedOutputTypes, 0},
        {MOD3 "/ao16", DAQmx_PhysicalChan_AO_SupportedOutputTypes, -200170},
        {MOD3 "/ao0:1", DAQmx_PhysicalChan_AO_SupportedOutputTypes, -200170},
        {CHASSIS "/ao0", DAQmx_PhysicalChan_AO_SupportedOutputTypes, -200170},
        {"cDAQ7Mod1/ao0", DAQmx_PhysicalChan_AO_SupportedOutputTypes, -200220},
        {MOD3 "/ao0", DAQmx_Dev_ProductType, -200452},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.channel);
        // Starts at 1, which no row expects.
        int32 status = 1;
        const std::string types = read(physical(c.channel, c.id), Kind::I32s, &status);
        EXPECT_EQ(status, c.status) << errorText();
        // The text is compared only on success, since a refused array read gives "[]".
        if (c.status == 0) {
            EXPECT_EQ(types, "[10322]");
        }
    }
    // A missing channel name is refused even though size 0 asks only for the length.
    EXPECT_EQ(DAQmxGetPhysicalChanAttribute(nullptr, DAQmx_PhysicalChan_AO_SupportedOutputTypes, nullptr,
                                            uInt32{0}),
              -200604);
}

TEST_F(AttributesTest, AChannelTellsItsOutputAndTakesADescription)
{
    ASSERT_EQ(daqmxsim_set_devices(LAB), 0);
    TaskHandle task = nullptr;
    ASSERT_EQ(DAQmxCreateTask("described", &task), 0);
    // The two channels are on different modules, so each must report its own physical channel, and
    // a read of both must join the names in the task's order.
    ASSERT_EQ(DAQmxCreateAOVoltageChan(task, MOD3 "/ao7, " MODULE "/ao2", "pump, valve", -1, 1, DAQmx_Val_Volts,
                                       nullptr),
              0);
    expectReads({
        {"output type", channel(task, "pump", DAQmx_AO_OutputType), Kind::I32, "10322"},
        {"terminal configuration", channel(task, "pump", DAQmx_AO_TermCfg), Kind::I32, "10083"},
        {"units", channel(task, "", DAQmx_AO_VoltageUnits), Kind::I32, "10348"},
        {"DAC reference source", channel(task, "", DAQmx_AO_DAC_Ref_Src), Kind::I32, "10200"},
        {"DAC reference value", channel(task, "valve", DAQmx_AO_DAC_Ref_Val), Kind::F64, "10"},
        {"physical channel", channel(task, "pump", DAQmx_PhysicalChanName), Kind::Text, MOD3 "/ao7"},
        {"another's", channel(task, "valve", DAQmx_PhysicalChanName), Kind::Text, MODULE "/ao2"},
        {"several", channel(task, "", DAQmx_PhysicalChanName), Kind::Text, MOD3 "/ao7, " MODULE "/ao2"},
        {"description", channel(task, "", DAQmx_ChanDescr), Kind::Text, ""},
    });
    ASSERT_EQ(DAQmxSetChanAttribute(task, "pump", DAQmx_ChanDescr, "the pump's drive"), 0) << errorText();
    EXPECT_EQ(read(channel(task, "pump", DAQmx_ChanDescr), Kind::Text), "the pump's drive");
    int32 status = 0;
    // The channels now have different descriptions, and one string cannot stand for both. The read
    // of both worked earlier, while both were empty, and works again once both are set alike.
    read(channel(task, "", DAQmx_ChanDescr), Kind::Text, &status);
    EXPECT_EQ(status, -200657);
    ASSERT_EQ(DAQmxSetChanAttribute(task, "", DAQmx_ChanDescr, "both"), 0);
    EXPECT_EQ(read(channel(task, "", DAQmx_ChanDescr), Kind::Text), "both");
    // A null string is a misuse and does not clear the description.
    EXPECT_EQ(DAQmxSetChanAttribute(task, "", DAQmx_ChanDescr, nullptr), -200604);
    // Read-only, or not for these modules at all.
    EXPECT_EQ(DAQmxSetChanAttribute(task, "pump", DAQmx_PhysicalChanName, "x"), -200452);
    // This attribute is known by name but not offered by these modules, so reading and setting it
    // both give the code for a property that does not apply.
    read(channel(task, "pump", DAQmx_AO_IdleOutputBehavior), Kind::I32, &status);
    EXPECT_EQ(status, -200452);
    EXPECT_EQ(errorText(), taskError("Specified property is not supported by the device or is not applicable to "
                                     "the task.\nProperty: AO.IdleOutputBehavior",
                                     "described", -200452));
    EXPECT_EQ(DAQmxSetChanAttribute(task, "pump", DAQmx_AO_IdleOutputBehavior, int32{12526}), -200452);
    // While it runs, the description stays as it is.
    ASSERT_EQ(DAQmxStartTask(task), 0);
    EXPECT_EQ(DAQmxSetChanAttribute(task, "", DAQmx_ChanDescr, "late"), -200557);
}

TEST_F(AttributesTest, TheScalarWriteSetsTheOutputOfAOneChannelTask)
{
    TaskHandle task = nullptr;
    ASSERT_EQ(DAQmxCreateTask("scalar", &task), 0);
    ASSERT_EQ(DAQmxCreateAOVoltageChan(task, MODULE "/ao2", "", -5, 5, DAQmx_Val_Volts, nullptr), 0);
    // The second argument is autostart: with 1 the call starts the task itself, so no start is
    // needed before it.
    EXPECT_EQ(DAQmxWriteAnalogScalarF64(task, 1, 10.0, 2.5, nullptr), 0) << errorText();
    // outputs() gives the four channels in order, and ao2 is the third. The others must stay at 0.
    EXPECT_EQ(outputs(), (std::vector<double>{0, 0, 2.5, 0}));
    // 6 is outside the limits of -5 and 5 given when the channel was created, although the module
    // itself reaches 10.
    EXPECT_EQ(DAQmxWriteAnalogScalarF64(task, 1, 10.0, 6.0, nullptr), -200561);
    // Without autostart, the write is refused on a task that is not running. This also shows that
    // the first write did not leave the task started.
    EXPECT_EQ(DAQmxWriteAnalogScalarF64(task, 0, 10.0, 1.0, nullptr), -200846);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    // The same call without autostart is accepted once the task has been started explicitly.
    EXPECT_EQ(DAQmxWriteAnalogScalarF64(task, 0, 10.0, -1.0, nullptr), 0);
    EXPECT_EQ(outputs(), (std::vector<double>{0, 0, -1.0, 0}));
    EXPECT_EQ(DAQmxWriteAnalogScalarF64(handleOf(12345), 1, 10.0, 1.0, nullptr), -200088);
}

TEST_F(AttributesTest, TheNewFunctionsAreTracedAndCountedForFaultRules)
{
    TaskHandle task = makeTask();
    // The trace starts after the task was made, so the expected lines begin with the first
    // attribute call.
    startTrace();
    float64 max = 0;
    char name[16];
    uInt32 major = 0;
    ASSERT_EQ(DAQmxGetChanAttribute(task, MODULE "/ao0", DAQmx_AO_Max, &max), 0);
    ASSERT_EQ(DAQmxSetChanAttribute(task, "", DAQmx_AO_Min, -0.5), 0);
    // Sixteen bytes are more than "task1" needs. The size query that follows returns 6, its five
    // characters and the terminator.
    ASSERT_EQ(DAQmxGetTaskAttribute(task, DAQmx_Task_Name, name, uInt32{sizeof name}), 0);
    ASSERT_EQ(DAQmxGetTaskAttribute(task, DAQmx_Task_Name, name, uInt32{0}), 6);
    ASSERT_EQ(DAQmxSetRuntimeEnvironment("Python", "3.11", "", ""), 0);
    // A lambda that captures nothing converts to the plain function pointer the driver takes. The
    // trace writes it as fn, because an address would differ from run to run.
    const DAQmxEveryNSamplesEventCallbackPtr ignore = [](TaskHandle, int32, uInt32, void *) -> int32 { return 0; };
    ASSERT_EQ(DAQmxRegisterEveryNSamplesEvent(task, DAQmx_Val_Transferred_From_Buffer, 100, 0, ignore, nullptr), 0);
    // The scalar write is for tasks of one channel, and this one has several. Refused calls are
    // traced too, with their code.
    ASSERT_EQ(DAQmxWriteAnalogScalarF64(task, 0, 10.0, 0.5, nullptr), -200524);
    float64 ranges[2];
    int32 types[1];
    ASSERT_EQ(DAQmxGetDeviceAttribute(MODULE, DAQmx_Dev_AO_VoltageRngs, ranges, uInt32{0}), 2);
    ASSERT_EQ(DAQmxGetDeviceAttribute(MODULE, DAQmx_Dev_AO_VoltageRngs, ranges, uInt32{2}), 0);
    ASSERT_EQ(DAQmxGetPhysicalChanAttribute(MODULE "/ao0", DAQmx_PhysicalChan_AO_SupportedOutputTypes, types,
                                            uInt32{1}),
              0);
    ASSERT_EQ(DAQmxSetChanAttribute(task, MODULE "/ao1", DAQmx_ChanDescr, "drive"), 0);
    // The rule makes the second call of this function fail, so the first one below must succeed
    // and count as call one.
    ASSERT_EQ(daqmxsim_set_fail("DAQmxGetSystemInfoAttribute#2=-200018"), 0);
    EXPECT_EQ(DAQmxGetSystemInfoAttribute(DAQmx_Sys_NIDAQMajorVersion, &major), 0);
    // The variable still holds 23 from the first call, which is why the trace shows 23 for the
    // refused call as well.
    EXPECT_EQ(DAQmxGetSystemInfoAttribute(DAQmx_Sys_NIDAQMajorVersion, &major), -200018);
    // Each line has the arguments as they stand after the call and then its result, so an output
    // shows the value stored: the maximum appears as 1 and the ranges as [-10, 10]. A size query
    // shows "" or [] instead. The order must follow the calls above exactly.
    const std::vector<std::string> expected = {
        "DAQmxGetChanAttribute(#1, \"" MODULE "/ao0\", 0x1186, 1) = 0",
        "DAQmxSetChanAttribute(#1, \"\", 0x1187, -0.5) = 0",
        "DAQmxGetTaskAttribute(#1, 0x1276, \"task1\", 16) = 0",
        "DAQmxGetTaskAttribute(#1, 0x1276, \"\", 0) = 6",
        "DAQmxSetRuntimeEnvironment(\"Python\", \"3.11\", \"\", \"\") = 0",
        "DAQmxRegisterEveryNSamplesEvent(#1, 2, 100, 0, fn, NULL) = 0",
        "DAQmxWriteAnalogScalarF64(#1, 0, 10, 0.5, NULL) = -200524",
        "DAQmxGetDeviceAttribute(\"" MODULE "\", 0x299B, [], 0) = 2",
        "DAQmxGetDeviceAttribute(\"" MODULE "\", 0x299B, [-10, 10], 2) = 0",
        "DAQmxGetPhysicalChanAttribute(\"" MODULE "/ao0\", 0x2FD9, [10322], 1) = 0",
        "DAQmxSetChanAttribute(#1, \"" MODULE "/ao1\", 0x1926, \"drive\") = 0",
        "DAQmxGetSystemInfoAttribute(0x1272, 23) = 0",
        "DAQmxGetSystemInfoAttribute(0x1272, 23) = -200018",  // refused before it was read
    };
    // The whole list is compared, so a call that is missing, doubled or traced without being
    // listed fails the test.
    EXPECT_EQ(traceLines(), expected);
}

}  // namespace
