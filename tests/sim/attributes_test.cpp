// The driver's generic attribute functions: every attribute the simulator
// models, read on its object and, where it can be set, set and read back;
// the string size rules; the misuse codes; channels by the names given at
// their creation; the scalar write.
#include "sim_fixture.h"

#include "daqmx_attribute_api.h"

#include <cstring>
#include <functional>
#include <sstream>

namespace {

// Adjacent string literals join at compile time, so this works only while MODULE is itself a
// literal. The comma and space are part of the text the simulator must return.
#define MODULE_CHANNELS MODULE "/ao0, " MODULE "/ao1, " MODULE "/ao2, " MODULE "/ao3"

// The attribute functions store through an untyped pointer, so nothing checks the type at the
// call. The kind named in a case must match the attribute's real type, since read picks the
// storage and the conversion from it.
enum class Kind { I32, U32, U64, F64, Text };

// A get with the buffer size always passed: the simulator reads it only
// for a string attribute, as a C caller passes it.
using Get = std::function<int32(void *value, uInt32 size)>;

// These helpers only bind the arguments. The driver is called when read invokes the Get, so the
// value is that of the moment of reading and not of the moment the Get was built.
Get systemInfo(int32 id)
{
    return [id](void *v, uInt32 n) { return DAQmxGetSystemInfoAttribute(id, v, n); };
}
// The lambda keeps the pointer and not a copy of the name, so the name must outlive the Get. The
// tests pass string literals, which do.
Get device(const char *name, int32 id)
{
    return [name, id](void *v, uInt32 n) { return DAQmxGetDeviceAttribute(name, id, v, n); };
}
// The handle is not checked here, so a Get can be built on a task that does not exist in order to
// test the refusal.
Get taskAttr(TaskHandle t, int32 id)
{
    return [t, id](void *v, uInt32 n) { return DAQmxGetTaskAttribute(t, id, v, n); };
}
// The name may be one channel, a range such as ao0:3, a comma-separated list, or an empty string
// for all channels of the task.
Get channel(TaskHandle t, const char *name, int32 id)
{
    return [t, name, id](void *v, uInt32 n) { return DAQmxGetChanAttribute(t, name, id, v, n); };
}
// The sample clock's rate can only be read on a task that has a sample clock; on a software-timed
// task the get returns -200452.
Get timing(TaskHandle t, int32 id)
{
    return [t, id](void *v, uInt32 n) { return DAQmxGetTimingAttribute(t, id, v, n); };
}
// Several of these values move while the task generates, so a test that reads one after the start
// has to wait for a known state first.
Get writeAttr(TaskHandle t, int32 id)
{
    return [t, id](void *v, uInt32 n) { return DAQmxGetWriteAttribute(t, id, v, n); };
}
Get buffer(TaskHandle t, int32 id)
{
    return [t, id](void *v, uInt32 n) { return DAQmxGetBufferAttribute(t, id, v, n); };
}

// The value a get stored, as text: numbers in their shortest form.
std::string read(const Get &get, Kind kind, int32 *status = nullptr)
{
    // All numeric kinds share this storage, and the switch below reads back the member that the
    // kind names.
    union {
        int32 i32;
        uInt32 u32;
        uInt64 u64;
        float64 f64;
    } value;
    // The filler exposes a get that stores nothing or too few bytes. If only 32 bits of a U64
    // value of 100 were written, the other half would still hold 0xA5A5A5A5 and the text would not
    // be "100".
    std::memset(&value, 0xA5, sizeof value);
    char text[256];
    const int32 result = kind == Kind::Text ? get(text, sizeof text) : get(&value, 0);
    // A caller that passes status expects a refusal and judges the code itself. Without it, any
    // result other than 0 fails the test and shows the simulator's error text.
    if (status)
        *status = result;
    else
        EXPECT_EQ(result, 0) << errorText();
    switch (kind) {
    case Kind::I32: return std::to_string(value.i32);
    case Kind::U32: return std::to_string(value.u32);
    case Kind::U64: return std::to_string(value.u64);
    case Kind::F64: {
        // Default stream formatting drops trailing zeros, so 1.0 reads as "1" and -10.0 as "-10",
        // whereas std::to_string would give "1.000000".
        std::ostringstream out;
        out << value.f64;
        return out.str();
    }
    case Kind::Text: return text;
    }
    // Each kind returns inside the switch; this return only gives the function a value on the path
    // after it.
    return {};
}

double readNumber(TaskHandle task, const char *name, int32 id)
{
    // No channel limit in these tests is -99, so a get that leaves the value untouched cannot pass
    // for a correct reading.
    float64 value = -99;
    EXPECT_EQ(DAQmxGetChanAttribute(task, name, id, &value), 0) << errorText();
    return value;
}

using AttributesTest = SimTest;

TEST_F(AttributesTest, EveryAttributeReadsOnItsObject)
{
    // The arguments come back in the table: 100 samples per channel, which is also the buffer
    // size, and a rate of 1000. Nothing is written or started, so the whole buffer is free and the
    // stream counters are 0.
    TaskHandle task = makeTimedTask(100, 1000);
    struct Case {
        const char *what;
        Get get;
        Kind kind;
        std::string expected;
    };
    // Building the table calls no attribute function; each get runs in the loop, under the trace
    // message that names its case. An object without channels of some sort, such as the chassis,
    // must succeed with an empty string and not fail.
    const Case cases[] = {
        {"major version", systemInfo(DAQmx_Sys_NIDAQMajorVersion), Kind::U32, "23"},
        {"minor version", systemInfo(DAQmx_Sys_NIDAQMinorVersion), Kind::U32, "8"},
        {"update version", systemInfo(DAQmx_Sys_NIDAQUpdateVersion), Kind::U32, "0"},
        {"device names", systemInfo(DAQmx_Sys_DevNames), Kind::Text, CHASSIS ", " MODULE},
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
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read(c.get, c.kind), c.expected);
    }
}

TEST_F(AttributesTest, TheStreamAttributesFollowTheGeneration)
{
    // The task generates 300 samples per channel in total through a buffer that holds 100, so data
    // must be supplied while it runs.
    TaskHandle task = makeStreamTask(300, 100, 1000);
    // The first 60 scans go in before the start, so that the generation has data to begin with.
    // They leave 100 - 60 = 40 free and put the write position at 60.
    ASSERT_EQ(write(task, ramp(60)), 0);
    EXPECT_EQ(read(writeAttr(task, DAQmx_Write_RegenMode), Kind::I32), "10158");
    EXPECT_EQ(read(writeAttr(task, DAQmx_Write_SpaceAvail), Kind::U32), "40");
    EXPECT_EQ(read(writeAttr(task, DAQmx_Write_CurrWritePos), Kind::U64), "60");
    ASSERT_EQ(DAQmxStartTask(task), 0);
    // These 240 scans do not fit in the 40 free places, so the call can only finish as the running
    // task drains the buffer. Together with the first 60 they make up the 300 the task needs to
    // end.
    ASSERT_EQ(write(task, ramp(240)), 0);
    // A timeout of -1 waits without limit. The generated count is still rising until the task is
    // done, so reading it earlier would give a value that depends on timing.
    ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    EXPECT_EQ(read(writeAttr(task, DAQmx_Write_TotalSampPerChanGenerated), Kind::U64), "300");
    EXPECT_EQ(read(writeAttr(task, DAQmx_Write_CurrWritePos), Kind::U64), "300");
}

TEST_F(AttributesTest, SettableAttributesReadBackWhatWasSet)
{
    TaskHandle task = makeTimedTask(100, 1000);
    // The value travels as a variable argument, which C does not convert to the attribute's type.
    // It must be written as 5.0, because a plain 5 would be passed as an int.
    ASSERT_EQ(DAQmxSetChanAttribute(task, MODULE "/ao1", DAQmx_AO_Max, 5.0), 0) << errorText();
    ASSERT_EQ(DAQmxSetChanAttribute(task, MODULE "/ao1", DAQmx_AO_Min, -2.5), 0) << errorText();
    EXPECT_EQ(readNumber(task, MODULE "/ao1", DAQmx_AO_Max), 5.0);
    EXPECT_EQ(readNumber(task, MODULE "/ao1", DAQmx_AO_Min), -2.5);
    EXPECT_EQ(readNumber(task, MODULE "/ao0", DAQmx_AO_Max), 1.0);  // the others keep theirs
    // The new range is the one writes are checked against.
    std::vector<double> scan = {0, 4.5, 0, 0};
    // One scan holds one value per channel in channel order, so the second value is for ao1. 4.5
    // fits its new maximum of 5 but would be too high for the other channels, which still stop at
    // 1.
    int32 written = 0;
    EXPECT_EQ(DAQmxWriteAnalogF64(task, 1, 0, 10, 1, scan.data(), &written, nullptr), 0);
    scan = {0, 5.5, 0, 0};
    // 5.5 is above the new maximum of 5, so the write is refused.
    EXPECT_EQ(DAQmxWriteAnalogF64(task, 1, 0, 10, 1, scan.data(), &written, nullptr), -200561);
    // Several channels at once, by a range.
    ASSERT_EQ(DAQmxSetChanAttribute(task, MODULE "/ao0:3", DAQmx_AO_Max, 2.0), 0) << errorText();
    // The empty name reads all four channels, so the 5.0 set on ao1 earlier must have been
    // replaced by 2.0 as well.
    EXPECT_EQ(readNumber(task, "", DAQmx_AO_Max), 2.0);
    // The module's only DAC range can be set, as it is.
    EXPECT_EQ(DAQmxSetChanAttribute(task, "", DAQmx_AO_DAC_Rng_High, 10.0), 0) << errorText();
    EXPECT_EQ(DAQmxSetChanAttribute(task, "", DAQmx_AO_DAC_Rng_Low, -10.0), 0) << errorText();
    EXPECT_EQ(readNumber(task, "", DAQmx_AO_DAC_Rng_High), 10.0);

    // The two settings are read back as numbers: 10158 when regeneration is not allowed and 10097
    // when it is.
    ASSERT_EQ(DAQmxSetWriteAttribute(task, DAQmx_Write_RegenMode, DAQmx_Val_DoNotAllowRegen), 0) << errorText();
    EXPECT_EQ(read(writeAttr(task, DAQmx_Write_RegenMode), Kind::I32), "10158");
    ASSERT_EQ(DAQmxSetWriteAttribute(task, DAQmx_Write_RegenMode, DAQmx_Val_AllowRegen), 0) << errorText();
    EXPECT_EQ(read(writeAttr(task, DAQmx_Write_RegenMode), Kind::I32), "10097");

    // The braces give the argument exactly the unsigned 32-bit type of the attribute. Afterwards
    // all 50 places count as free, although one scan was written to the old buffer above.
    ASSERT_EQ(DAQmxSetBufferAttribute(task, DAQmx_Buf_Output_BufSize, uInt32{50}), 0) << errorText();
    EXPECT_EQ(read(buffer(task, DAQmx_Buf_Output_BufSize), Kind::U32), "50");
    EXPECT_EQ(read(writeAttr(task, DAQmx_Write_SpaceAvail), Kind::U32), "50");
}

TEST_F(AttributesTest, ValuesTheModuleCannotTakeAreRefusedWithTheirLimits)
{
    TaskHandle task = makeTask();
    // A channel's limit may lie anywhere within the DAC range of -10 to 10, so 12 is refused and
    // the error reports both ends of that range.
    EXPECT_EQ(DAQmxSetChanAttribute(task, MODULE "/ao2", DAQmx_AO_Max, 12.0), -200077);
    // The whole message is compared here, including the property, the requested value, the limits,
    // the channel and the task name, so a change in the simulator's wording or line order shows
    // up.
    EXPECT_EQ(errorText(), taskError(std::string("Requested value is not a supported value for this property. The "
                                                 "property value may be invalid because it conflicts with another "
                                                 "property.\nProperty: AO.Max\nRequested Value: 12\nMaximum "
                                                 "Value: 10\nMinimum Value: -10\nChannel Name: ") +
                                         MODULE "/ao2",
                                     "task1", -200077));
    // The DAC range has a single permitted value at each end, so the error lists possible values
    // instead of a maximum and minimum.
    EXPECT_EQ(DAQmxSetChanAttribute(task, "", DAQmx_AO_DAC_Rng_High, 5.0), -200077);
    EXPECT_NE(errorText().find("Property: AO.DAC.Rng.High\nRequested Value: 5\nPossible Values: 10"),
              std::string::npos);
    // Below the minimum is not a range at all.
    EXPECT_EQ(DAQmxSetChanAttribute(task, "", DAQmx_AO_Max, -1.0), -200082);
    // The value 1 is neither of the two regeneration modes, so it is refused with the same code as
    // a voltage out of range.
    EXPECT_EQ(DAQmxSetWriteAttribute(task, DAQmx_Write_RegenMode, 1), -200077);
    EXPECT_EQ(readNumber(task, "", DAQmx_AO_Max), 1.0);  // nothing changed
}

TEST_F(AttributesTest, AnUnknownIdAndOneOfAnotherObjectAreRefused)
{
    // This task has no sample clock, which the timing case below depends on.
    TaskHandle software = makeTask("software");
    int32 status = 0;
    // Passing status tells read to accept the failure, so the code can be compared here. The error
    // text is fetched straight afterwards, before another call can replace it.
    read(taskAttr(software, 0x7777), Kind::U32, &status);
    EXPECT_EQ(status, -200197);
    EXPECT_NE(errorText().find("Property ID: 0x7777"), std::string::npos) << errorText();
    // Setting an unknown attribute gives the same code as reading one.
    EXPECT_EQ(DAQmxSetWriteAttribute(software, 0x7777, 1), -200197);
    // Modelled, but for another object, or for a task with a sample clock.
    const std::string not_applicable = "Specified property is not supported by the device or is not applicable "
                                       "to the task.";
    // AO.Max is a known attribute but belongs to a channel, so asking the task for it gives
    // -200452, not the -200197 of an unknown id. The message names the property, which an unknown
    // id cannot have.
    read(taskAttr(software, DAQmx_AO_Max), Kind::F64, &status);
    EXPECT_EQ(status, -200452);
    EXPECT_EQ(errorText(), taskError(not_applicable + "\nProperty: AO.Max", "software", -200452));
    // Here the function is the right one for the attribute, but the task lacks the sample clock
    // that the attribute describes. Both situations share one code.
    read(timing(software, DAQmx_SampClk_Rate), Kind::F64, &status);
    EXPECT_EQ(status, -200452);
    EXPECT_EQ(errorText(), taskError(not_applicable + "\nProperty: SampClk.Rate", "software", -200452));
    // A task attribute asked of the system is refused in the same way, even though no task is
    // involved.
    read(systemInfo(DAQmx_Task_Name), Kind::Text, &status);
    EXPECT_EQ(status, -200452);
    // No task, no device: the object's own error first.
    read(taskAttr(handleOf(12345), DAQmx_Task_Name), Kind::Text, &status);
    EXPECT_EQ(status, -200088);
    // The simulated system consists of the chassis and one module, so a second module is an
    // unknown device. The attribute itself is valid for devices and plays no part in the refusal.
    read(device(CHASSIS "Mod2", DAQmx_Dev_ProductType), Kind::Text, &status);
    EXPECT_EQ(status, -200220);
    // A value of another type needs a place to go.
    EXPECT_EQ(DAQmxGetTaskAttribute(software, DAQmx_Task_NumChans, nullptr), -200604);
}

TEST_F(AttributesTest, AStringsSizeIsAskedWithSizeZeroAndATooSmallBufferGetsWhatFits)
{
    const std::string names = CHASSIS ", " MODULE;
    // The needed size counts the terminator. A caller must therefore read a positive result as a
    // size and only a negative one as an error.
    const int32 needed = static_cast<int32>(names.size() + 1);
    char text[64];
    // The filler makes it visible whether a call touched the buffer: after the size query the
    // first character must still be x.
    std::memset(text, 'x', sizeof text);
    // Size 0: the size needed, terminator included, whatever the pointer.
    EXPECT_EQ(DAQmxGetSystemInfoAttribute(DAQmx_Sys_DevNames, text, uInt32{0}), needed);
    EXPECT_EQ(text[0], 'x');
    EXPECT_EQ(DAQmxGetSystemInfoAttribute(DAQmx_Sys_DevNames, nullptr, uInt32{0}), needed);
    // An empty string still needs one byte for its terminator, so the query gives 1 and never 0
    // for it.
    EXPECT_EQ(DAQmxGetDeviceAttribute(MODULE, DAQmx_Dev_AI_PhysicalChans, text, uInt32{0}), 1);
    // A NULL buffer of some size is a caller's mistake.
    EXPECT_EQ(DAQmxGetSystemInfoAttribute(DAQmx_Sys_DevNames, nullptr, uInt32{10}), -200604);
    // Too small: cut and terminated.
    EXPECT_EQ(DAQmxGetSystemInfoAttribute(DAQmx_Sys_DevNames, text, uInt32{5}), -200228);
    // Of the five bytes, four hold characters and the last holds the terminator. The call reports
    // an error, yet the shortened text is there to use.
    EXPECT_STREQ(text, names.substr(0, 4).c_str());
    EXPECT_NE(errorText().find("Buffer is too small to fit the string."), std::string::npos);
    // One byte short is the boundary case: the characters would fit but the terminator would not,
    // so it counts as too small.
    EXPECT_EQ(DAQmxGetSystemInfoAttribute(DAQmx_Sys_DevNames, text, uInt32(needed - 1)), -200228);
    // Exactly the size needed.
    EXPECT_EQ(DAQmxGetSystemInfoAttribute(DAQmx_Sys_DevNames, text, uInt32(needed)), 0);
    EXPECT_EQ(text, names);
}

TEST_F(AttributesTest, ChannelsAreKnownByTheNamesGivenAtTheirCreation)
{
    TaskHandle task = nullptr;
    ASSERT_EQ(DAQmxCreateTask("named", &task), 0);
    // Two names for two channels are assigned in order, and the space after the comma does not
    // become part of the second name.
    ASSERT_EQ(DAQmxCreateAOVoltageChan(task, MODULE "/ao0:1", "left, right", -2, 2, DAQmx_Val_Volts, nullptr), 0);
    // A single name for several channels is numbered from 0, so ao2 and ao3 become pair0 and
    // pair1. The digits count within this call and do not follow the physical channel numbers.
    ASSERT_EQ(DAQmxCreateAOVoltageChan(task, MODULE "/ao2:3", "pair", -3, 3, DAQmx_Val_Volts, nullptr), 0);
    EXPECT_EQ(read(taskAttr(task, DAQmx_Task_Channels), Kind::Text), "left, right, pair0, pair1");
    EXPECT_EQ(readNumber(task, "right", DAQmx_AO_Max), 2.0);
    // Names are matched without regard to case, so PAIR1 finds pair1.
    EXPECT_EQ(readNumber(task, "PAIR1", DAQmx_AO_Max), 3.0);
    EXPECT_EQ(readNumber(task, "left, right", DAQmx_AO_Min), -2.0);
    // Setting one channel of the pair must leave the other alone: pair0 becomes 1.5 while pair1
    // stays at 3.
    ASSERT_EQ(DAQmxSetChanAttribute(task, "pair0", DAQmx_AO_Max, 1.5), 0) << errorText();
    EXPECT_EQ(readNumber(task, "pair0", DAQmx_AO_Max), 1.5);
    EXPECT_EQ(readNumber(task, "pair1", DAQmx_AO_Max), 3.0);
    // A named channel is no longer known by its physical channel's name.
    float64 value = 0;
    // ao0 was named left at creation, so its physical name gives the error for a channel that is
    // not in the task.
    EXPECT_EQ(DAQmxGetChanAttribute(task, MODULE "/ao0", DAQmx_AO_Max, &value), -200486);
    EXPECT_EQ(errorText(), taskError("Specified channel is not in the task.\nChannel Name: " MODULE "/ao0", "named",
                                     -200486));
    // A name already in the task, or names that do not match the channels.
    TaskHandle other = nullptr;
    ASSERT_EQ(DAQmxCreateTask("other", &other), 0);
    ASSERT_EQ(DAQmxCreateAOVoltageChan(other, MODULE "/ao0", "x", -1, 1, DAQmx_Val_Volts, nullptr), 0);
    // Duplicates are also judged without regard to case, so X collides with x even though the
    // physical channel is a different one.
    EXPECT_EQ(DAQmxCreateAOVoltageChan(other, MODULE "/ao1", "X", -1, 1, DAQmx_Val_Volts, nullptr), -200489);
    // Two names can be neither assigned one by one to three channels nor numbered like a single
    // name, so the call is refused.
    EXPECT_EQ(DAQmxCreateAOVoltageChan(other, MODULE "/ao1:3", "a, b", -1, 1, DAQmx_Val_Volts, nullptr), -200077);
    // Both refused calls must leave the task as it was, with its first channel only; a partly
    // completed creation would raise this count.
    EXPECT_EQ(read(taskAttr(other, DAQmx_Task_NumChans), Kind::U32), "1");
}

TEST_F(AttributesTest, TheScalarWriteSetsTheOutputOfAOneChannelTask)
{
    TaskHandle task = nullptr;
    ASSERT_EQ(DAQmxCreateTask("scalar", &task), 0);
    ASSERT_EQ(DAQmxCreateAOVoltageChan(task, MODULE "/ao2", "", -5, 5, DAQmx_Val_Volts, nullptr), 0);
    // The 1 asks for an automatic start, so the level is set without a separate call to
    // DAQmxStartTask.
    EXPECT_EQ(DAQmxWriteAnalogScalarF64(task, 1, 10.0, 2.5, nullptr), 0) << errorText();
    // The task drives only ao2, the third of the four levels, so the others must stay at 0.
    EXPECT_EQ(outputs(), (std::vector<double>{0, 0, 2.5, 0}));
    EXPECT_EQ(DAQmxWriteAnalogScalarF64(task, 1, 10.0, 6.0, nullptr), -200561);
    // Without automatic start the task has to be running already. The refusal also shows that the
    // earlier write with automatic start did not leave it started.
    EXPECT_EQ(DAQmxWriteAnalogScalarF64(task, 0, 10.0, 1.0, nullptr), -200846);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    // The same kind of write is accepted once the task has been started explicitly.
    EXPECT_EQ(DAQmxWriteAnalogScalarF64(task, 0, 10.0, -1.0, nullptr), 0);
    EXPECT_EQ(outputs(), (std::vector<double>{0, 0, -1.0, 0}));
    EXPECT_EQ(DAQmxWriteAnalogScalarF64(handleOf(12345), 1, 10.0, 1.0, nullptr), -200088);
}

TEST_F(AttributesTest, TheNewFunctionsAreTracedAndCountedForFaultRules)
{
    // The task is made before tracing begins, so its creation does not appear among the expected
    // lines, which refer to it as #1.
    TaskHandle task = makeTask();
    startTrace();
    float64 max = 0;
    char name[16];
    uInt32 major = 0;
    ASSERT_EQ(DAQmxGetChanAttribute(task, MODULE "/ao0", DAQmx_AO_Max, &max), 0);
    ASSERT_EQ(DAQmxSetChanAttribute(task, "", DAQmx_AO_Min, -0.5), 0);
    ASSERT_EQ(DAQmxGetTaskAttribute(task, DAQmx_Task_Name, name, uInt32{sizeof name}), 0);
    // A size query for "task1" gives five characters plus the terminator, hence 6. The trace shows
    // an empty string for it, because no text was returned.
    ASSERT_EQ(DAQmxGetTaskAttribute(task, DAQmx_Task_Name, name, uInt32{0}), 6);
    ASSERT_EQ(DAQmxSetRuntimeEnvironment("Python", "3.11", "", ""), 0);
    // A lambda without captures converts to the plain function pointer the driver takes. The trace
    // prints fn for it, since an address would differ between runs.
    const DAQmxEveryNSamplesEventCallbackPtr ignore = [](TaskHandle, int32, uInt32, void *) -> int32 { return 0; };
    ASSERT_EQ(DAQmxRegisterEveryNSamplesEvent(task, DAQmx_Val_Transferred_From_Buffer, 100, 0, ignore, nullptr), 0);
    // The scalar write suits a task with one channel only, and this one has four. The refused call
    // must still appear in the trace with its code.
    ASSERT_EQ(DAQmxWriteAnalogScalarF64(task, 0, 10.0, 0.5, nullptr), -200524);
    // The rule fails the second call of this function with the given code and lets the first
    // through. No call to it comes earlier in this test, so the count begins with the next line.
    ASSERT_EQ(daqmxsim_set_fail("DAQmxGetSystemInfoAttribute#2=-200018"), 0);
    EXPECT_EQ(DAQmxGetSystemInfoAttribute(DAQmx_Sys_NIDAQMajorVersion, &major), 0);
    EXPECT_EQ(DAQmxGetSystemInfoAttribute(DAQmx_Sys_NIDAQMajorVersion, &major), -200018);
    // The lines follow the order of the calls. For a get, the trace shows the value found at the
    // caller's pointer, so the failed last call still prints the 23 that the call before it left
    // in major.
    const std::vector<std::string> expected = {
        "DAQmxGetChanAttribute(#1, \"" MODULE "/ao0\", 0x1186, 1) = 0",
        "DAQmxSetChanAttribute(#1, \"\", 0x1187, -0.5) = 0",
        "DAQmxGetTaskAttribute(#1, 0x1276, \"task1\", 16) = 0",
        "DAQmxGetTaskAttribute(#1, 0x1276, \"\", 0) = 6",
        "DAQmxSetRuntimeEnvironment(\"Python\", \"3.11\", \"\", \"\") = 0",
        "DAQmxRegisterEveryNSamplesEvent(#1, 2, 100, 0, fn, NULL) = 0",
        "DAQmxWriteAnalogScalarF64(#1, 0, 10, 0.5, NULL) = -200524",
        "DAQmxGetSystemInfoAttribute(0x1272, 23) = 0",
        "DAQmxGetSystemInfoAttribute(0x1272, 23) = -200018",  // refused before it was read
    };
    EXPECT_EQ(traceLines(), expected);
}

}  // namespace
