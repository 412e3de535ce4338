// Layouts of the simulated chassis: the devices setting and the lists it
// refuses, tasks over several modules of one chassis, what a started task
// holds, and the levels of every output.
#include "sim_fixture.h"

#include "daqmx_attribute_api.h"

#include <cstring>

namespace {

// A lab's chassis: a cDAQ-9178 with a four-channel module in slot 1 and a
// sixteen-channel one in slot 2, and a one-slot networked chassis beside it.
#define LAB                                                                                                        \
    CHASSIS "=cDAQ-9178;" CHASSIS "Mod1=NI 9263;" CHASSIS "Mod2=NI 9264;cDAQ9=cDAQ-9181;cDAQ9Mod1=NI 9263"
// A string literal rather than a std::string, so the compiler joins it with the pieces beside it:
// MOD2 "/ao0" is one constant and can stand in the tables of const char pointers below.
#define MOD2 CHASSIS "Mod2"

// Ends every text the bad-setting test expects. That test puts a full stop before it, and the two
// line breaks leave a blank line between the reason and the status code.
const std::string kBadSetting = "\n\nStatus Code: -209800";

// Folds a failed call into the text as "status N", so one comparison of strings checks both that
// the call worked and which product it named.
std::string productOf(const std::string &device)
{
    char product[64] = "";
    const int32 status = DAQmxGetDevProductType(device.c_str(), product, sizeof product);
    return status == 0 ? std::string(product) : "status " + std::to_string(status);
}

// Cuts a joined list at each comma and space. In "cDAQ2Mod4, cDAQ2" the comma is at 9, so the
// first name is the nine characters before it and the search goes on at 11; no comma follows, the
// rest is taken, and setting the position to the size ends the loop. An empty text gives an empty
// list.
std::vector<std::string> splitNames(const std::string &names)
{
    std::vector<std::string> list;
    for (std::size_t at = 0; at < names.size();) {
        const std::size_t comma = names.find(", ", at);
        list.push_back(names.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        at = comma == std::string::npos ? names.size() : comma + 2;
    }
    return list;
}

using LayoutTest = SimTest;

// Names come back as the setting spells them, less the spaces around them, while products come
// back in the simulator's own spelling: "cdaq-9178" is answered as "cDAQ-9178". A null and an
// empty setting both give the layout of one chassis with one module.
TEST_F(LayoutTest, ASpecListsItsDevicesInItsOrderAndEachOfThemAnswers)
{
    // The names are one joined text, as the driver returns them; the products run parallel to
    // them, one for each name in the same order.
    struct Case {
        const char *devices;
        std::string names;
        std::vector<std::string> products;
    };
    const Case cases[] = {
        {nullptr, CHASSIS ", " MODULE, {"cDAQ-9181", "NI 9263"}},
        {"", CHASSIS ", " MODULE, {"cDAQ-9181", "NI 9263"}},
        {LAB, CHASSIS ", " MODULE ", " MOD2 ", cDAQ9, cDAQ9Mod1", {"cDAQ-9178", "NI 9263", "NI 9264", "cDAQ-9181", "NI 9263"}},
        // A module may come before its chassis; names and products in any
        // case, with spaces around them.
        {"cDAQ2Mod4=NI 9264;cDAQ2=cDAQ-9185", "cDAQ2Mod4, cDAQ2", {"NI 9264", "cDAQ-9185"}},
        {" Lab-A = cdaq-9178 ; Lab-AMod8=ni 9263 ", "Lab-A, Lab-AMod8", {"cDAQ-9178", "NI 9263"}},
        {"empty_chassis=cDAQ-9181", "empty_chassis", {"cDAQ-9181"}},
    };
    // No reset comes between the cases: each setting has to replace the whole layout of the one
    // before.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.devices ? c.devices : "NULL");
        ASSERT_EQ(daqmxsim_set_devices(c.devices), 0);
        EXPECT_EQ(deviceNames(), c.names);
        const std::vector<std::string> names = splitNames(c.names);
        // An assertion and not an expectation, because the loop below uses the index of a name to
        // read the products, and a shorter list would be read past its end.
        ASSERT_EQ(names.size(), c.products.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i]);
            EXPECT_EQ(productOf(names[i]), c.products[i]);
            // Starts at 0, so the 1 expected below can only have been written by the call.
            bool32 simulated = 0;
            EXPECT_EQ(DAQmxGetDevIsSimulated(names[i].c_str(), &simulated), 0);
            EXPECT_EQ(simulated, 1u);
            EXPECT_EQ(DAQmxSelfTestDevice(names[i].c_str()), 0);
            EXPECT_EQ(DAQmxResetDevice(names[i].c_str()), 0);
        }
        // A device of another layout is none of this one.
        EXPECT_EQ(DAQmxSelfTestDevice("cDAQ7"), -200220);
    }
}

// A refused setting is not dropped in favour of the previous layout. It returns -1 and stays in
// force, and the driver calls made here then fail with -209800 and a text that quotes it, until a
// usable setting replaces it.
TEST_F(LayoutTest, ASpecThatCannotBeUsedFailsEveryCallQuotingIt)
{
    struct Case {
        const char *devices;
        // Only the middle of the expected text: the loop puts the quoted setting before it and a
        // full stop and the status code after it.
        const char *reason;
    };
    // The slot must be a number without a leading zero: Mod0 and Mod123 are read as slots 0 and
    // 123 and refused by the chassis's range, while Mod01 and a bare Mod count as no slot at all.
    // Names are compared without regard to case, and the text quotes the later of two equal ones,
    // so cDAQ1 followed by cdaq1 reports cdaq1.
    const Case cases[] = {
        {"cDAQ1=cDAQ-9999",
         "\"cDAQ-9999\" is no product of the simulated chassis, whose products are cDAQ-9181, cDAQ-9185, cDAQ-9178, "
         "NI 9263, NI 9264"},
        {"cDAQ1=cDAQ-9178;cDAQ2Mod1=NI 9263", "the chassis cDAQ2 of the module cDAQ2Mod1 is not listed"},
        {"cDAQ1Mod1=NI 9263", "the chassis cDAQ1 of the module cDAQ1Mod1 is not listed"},
        {"cDAQ1=cDAQ-9181;cDAQ1Mod2=NI 9263",
         "the module cDAQ1Mod2 is in slot 2, which the cDAQ-9181 cDAQ1 has not got (it has slot 1)"},
        {"cDAQ1=cDAQ-9185;cDAQ1Mod0=NI 9263",
         "the module cDAQ1Mod0 is in slot 0, which the cDAQ-9185 cDAQ1 has not got (its slots are 1 to 4)"},
        {"cDAQ1=cDAQ-9178;cDAQ1Mod9=NI 9264",
         "the module cDAQ1Mod9 is in slot 9, which the cDAQ-9178 cDAQ1 has not got (its slots are 1 to 8)"},
        {"cDAQ1=cDAQ-9178;cDAQ1Mod123=NI 9264",
         "the module cDAQ1Mod123 is in slot 123, which the cDAQ-9178 cDAQ1 has not got (its slots are 1 to 8)"},
        {"cDAQ1=cDAQ-9181;cdaq1=cDAQ-9178", "two devices are named cdaq1"},
        {"cDAQ1=cDAQ-9178;cDAQ1Mod1=NI 9263;CDAQ1MOD1=NI 9264", "two devices are named CDAQ1MOD1"},
        {"cDAQ1=cDAQ-9178;Dev1=NI 9263", "the module Dev1 is in no slot: a module is named <chassis>Mod<slot>"},
        {"cDAQ1=cDAQ-9178;cDAQ1Mod=NI 9263",
         "the module cDAQ1Mod is in no slot: a module is named <chassis>Mod<slot>"},
        {"cDAQ1=cDAQ-9178;cDAQ1Mod01=NI 9263",
         "the module cDAQ1Mod01 is in no slot: a module is named <chassis>Mod<slot>"},
        {"cDAQ1=NI 9263", "the module cDAQ1 is in no slot: a module is named <chassis>Mod<slot>"},
        {"cDAQ1=cDAQ-9178;cDAQ1Mod1=NI 9263;cDAQ1Mod1Mod2=NI 9264",
         "the module cDAQ1Mod1Mod2 is in no slot: cDAQ1Mod1 is a module, not a chassis"},
        {"cDAQ1=cDAQ-9181;", "an entry is empty"},
        {"cDAQ1", "\"cDAQ1\" is not NAME=PRODUCT"},
        {"c DAQ1=cDAQ-9181", "\"c DAQ1\" is no device name: a name has letters, digits, '_' and '-'"},
        {"=NI 9263", "\"\" is no device name: a name has letters, digits, '_' and '-'"},
        {"cDAQ1/ao0=NI 9263", "\"cDAQ1/ao0\" is no device name: a name has letters, digits, '_' and '-'"},
    };
    // One bad setting follows another with no good one between them, so the text must quote the
    // latest, not the first that failed.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.devices);
        EXPECT_EQ(daqmxsim_set_devices(c.devices), -1);
        const std::string text = std::string("Simulated driver: the devices \"") + c.devices +
                                 "\" from daqmxsim_set_devices cannot be used: " + c.reason + "." + kBadSetting;
        EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), -209800);
        EXPECT_EQ(errorText(), text);
        // Creating a task is refused as well, so no handle comes into being that would need
        // clearing.
        TaskHandle task = nullptr;
        EXPECT_EQ(DAQmxCreateTask("task1", &task), -209800);
        EXPECT_EQ(deviceNames(), "status -209800");
        // The text stays readable; a reset keeps the setting, bad as it is.
        ASSERT_EQ(daqmxsim_reset(), 0);
        // Fails a call anew after the reset, so the text compared next belongs to a failure that
        // came after it.
        EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), -209800);
        EXPECT_EQ(errorText(), text);
    }
    // Only a devices setting that can be used puts it right.
    ASSERT_EQ(daqmxsim_set_devices(LAB), 0);
    EXPECT_EQ(DAQmxSelfTestDevice("cDAQ9Mod1"), 0);
}

TEST_F(LayoutTest, NewDevicesEndEveryTaskAndAResetKeepsThem)
{
    // The handle is kept past the change of layout on purpose: the stop below must be refused with
    // -200088, the status of a task that no longer exists.
    TaskHandle old = makeTimedTask(10, 10);
    ASSERT_EQ(write(old, ramp(10)), 0);
    ASSERT_EQ(DAQmxStartTask(old), 0);
    ASSERT_EQ(daqmxsim_set_devices(LAB), 0);
    EXPECT_EQ(daqmxsim_live_tasks(), 0);
    EXPECT_EQ(DAQmxStopTask(old), -200088);
    ASSERT_EQ(daqmxsim_reset(), 0);
    EXPECT_EQ(deviceNames(), CHASSIS ", " MODULE ", " MOD2 ", cDAQ9, cDAQ9Mod1");
    // The trace counts tasks from #1 again, as after a reset.
    startTrace();
    TaskHandle task = nullptr;
    ASSERT_EQ(DAQmxCreateTask("again", &task), 0);
    // The create call is the last one traced, so its line is the last. The task is #1 although
    // this test had already made another.
    EXPECT_EQ(traceLines().back(), "DAQmxCreateTask(\"again\", #1) = 0");
}

// Two modules of a cDAQ-9178 in one task: one clock at the slower module's
// rate, one buffer, the channels in the order the task lists them (the
// sixteen of slot 2 first, then slot 1's backwards), captured bit for bit.
TEST_F(LayoutTest, ChannelsOfTwoModulesPlayInOneTaskInTheOrderGiven)
{
    ASSERT_EQ(daqmxsim_set_devices(CHASSIS "=cDAQ-9178;" MODULE "=NI 9263;" MOD2 "=NI 9264"), 0);
    const std::string capture = tempPath("modules.wav");
    const std::string timeline = tempPath("modules.csv");
    ASSERT_EQ(daqmxsim_set_capture(capture.c_str()), 0);
    ASSERT_EQ(daqmxsim_set_timeline(timeline.c_str()), 0);
    // Sixteen outputs of slot 2 and four of slot 1. The sizes and indexes below all follow from
    // this and the 2500 scans.
    constexpr std::size_t kChannels = 20;
    constexpr std::uint64_t kScans = 2500;
    // The range ao3:0 runs downwards, so slot 1's ao3 is column 16 of a scan and its ao0 column
    // 19, the last. Slot 2's ao0 is column 0.
    TaskHandle task = makeTaskOn("modules", MOD2 "/ao0:15, " MODULE "/ao3:0");
    char names[2048] = "";
    // The size travels through the function's variable arguments, where the compiler converts
    // nothing to the expected type; the cast gives it the width the driver reads.
    ASSERT_EQ(DAQmxGetTaskAttribute(task, DAQmx_Task_Channels, names, static_cast<uInt32>(sizeof names)), 0);
    std::string expected_names;
    for (int c = 0; c < 16; ++c)
        expected_names += MOD2 "/ao" + std::to_string(c) + ", ";
    // Closes the list without a comma and space, which the loop has put after each of the sixteen
    // names before.
    expected_names += MODULE "/ao3, " MODULE "/ao2, " MODULE "/ao1, " MODULE "/ao0";
    EXPECT_EQ(names, expected_names);

    // 25000 scans/s is the highest rate the sixteen-channel module allows, so the shared clock
    // runs right at the limit. The 2500 scans last 0.1 s of signal.
    ASSERT_EQ(DAQmxCfgSampClkTiming(task, "", 25000.0, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, kScans), 0);
    // One run of values, scan after scan: channel c of scan s is at s * 20 + c. The write below
    // names the same grouping, and the capture is expected in that order too.
    const std::vector<double> signal = ramp(kScans, kChannels);
    int32 written = 0;
    // The auto-start argument is 0, so this only fills the buffer; playback begins with the
    // explicit start below.
    ASSERT_EQ(DAQmxWriteAnalogF64(task, static_cast<int32>(kScans), 0, 10.0, DAQmx_Val_GroupByScanNumber,
                                  signal.data(), &written, nullptr),
              0);
    EXPECT_EQ(written, static_cast<int32>(kScans));
    ASSERT_EQ(DAQmxStartTask(task), 0);
    // The files are read only after the playback has ended; read earlier, they might lack scans.
    ASSERT_EQ(DAQmxWaitUntilTaskDone(task, 10.0), 0);

    const std::string wav = readFile(capture);
    // A header of 58 bytes, then one 8-byte double for each value: 58 + 2500 * 20 * 8 = 400058
    // bytes. The size is asserted first because the copies below read at fixed places in the
    // header.
    ASSERT_EQ(wav.size(), 58 + kScans * kChannels * 8);
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    // A WAV header holds the channel count in two bytes at offset 22 and the sample rate in four
    // at offset 24. Copying the bytes avoids reading through a pointer that may not be aligned.
    std::memcpy(&channels, wav.data() + 22, 2);
    std::memcpy(&rate, wav.data() + 24, 4);
    EXPECT_EQ(channels, kChannels);
    EXPECT_EQ(rate, 25000u);
    // Compares bytes and not numbers, so a value that was rounded or passed through a narrower
    // type on its way would show.
    EXPECT_EQ(wav.compare(58, std::string::npos, reinterpret_cast<const char *>(signal.data()),
                          signal.size() * sizeof(double)),
              0);
    const std::vector<std::string> rows = splitLines(readFile(timeline));
    ASSERT_EQ(rows.size(), 2u);
    // The search runs from the right, so an earlier ",0," in the row does not matter: the row has
    // to end in exactly ",0,20".
    EXPECT_EQ(rows[1].substr(rows[1].rfind(",0,")), ",0,20") << rows[1];
    // Each output holds its channel's last value.
    double level = 0;
    ASSERT_EQ(daqmxsim_get_output(MODULE "/ao0", &level), 0);
    // Slot 1's ao0 is the last column of the last scan: 2500 * 20 - 1 = 49999.
    EXPECT_EQ(level, signal[kScans * kChannels - 1]);
    ASSERT_EQ(daqmxsim_get_output(MOD2 "/ao0", &level), 0);
    // Slot 2's ao0 is the first column of the last scan: 2499 * 20 = 49980.
    EXPECT_EQ(level, signal[(kScans - 1) * kChannels]);
    daqmxsim_set_timeline(nullptr);
}

TEST_F(LayoutTest, TheTasksMostRateIsItsSlowestModulesAndChecked)
{
    ASSERT_EQ(daqmxsim_set_devices(LAB), 0);
    // Above the sixteen-channel module's most rate: refused with the
    // driver's text, which names that rate.
    TaskHandle task = makeTaskOn("mixed", MODULE "/ao0, " MOD2 "/ao0");
    EXPECT_EQ(DAQmxCfgSampClkTiming(task, "", 25000.5, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 10), -200332);
    EXPECT_EQ(errorText(), taskError("Specified sample rate is higher than the fastest rate supported by the "
                                     "device.\nProperty: SampClk.Rate\nRequested Value: 25000.5\nMaximum Value: 25000",
                                     "mixed", -200332));
    // The limit itself is allowed; only a rate above it is refused. The refusal just before leaves
    // the task usable.
    ASSERT_EQ(DAQmxCfgSampClkTiming(task, "", 25000.0, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 10), 0);
    // A clock set while the task had only the fast module: the slow one,
    // added later, refuses it at the verify, the commit and the start.
    TaskHandle fast = makeTaskOn("fast", MODULE "/ao1");
    // Accepted, for at this moment the task has only the module that goes up to 100000.
    ASSERT_EQ(DAQmxCfgSampClkTiming(fast, "", 100000.0, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 10), 0);
    // Adding the channel succeeds although the clock is now too fast for the task. The conflict is
    // reported only once the task is verified or taken further.
    ASSERT_EQ(DAQmxCreateAOVoltageChan(fast, MOD2 "/ao1", "", -10, 10, DAQmx_Val_Volts, ""), 0);
    const std::vector<double> scans(2 * 10, 0.5);
    ASSERT_EQ(writeScans(fast, scans, 2), 0);
    EXPECT_EQ(DAQmxTaskControl(fast, DAQmx_Val_Task_Verify), -200332);
    EXPECT_EQ(DAQmxTaskControl(fast, DAQmx_Val_Task_Commit), -200332);
    EXPECT_EQ(DAQmxStartTask(fast), -200332);
    // The requested rate reads 1e+05 here where 25000.5 was written out above: the text uses the
    // shorter form for a round number this large.
    EXPECT_EQ(errorText(), taskError("Specified sample rate is higher than the fastest rate supported by the "
                                     "device.\nProperty: SampClk.Rate\nRequested Value: 1e+05\nMaximum Value: 25000",
                                     "fast", -200332));
    // A task without channels yet is held to the fastest module's rate.
    TaskHandle empty = nullptr;
    ASSERT_EQ(DAQmxCreateTask("empty", &empty), 0);
    EXPECT_EQ(DAQmxCfgSampClkTiming(empty, "", 100000.0, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 10), 0);
    EXPECT_EQ(DAQmxCfgSampClkTiming(empty, "", 100001.0, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 10), -200332);
}

TEST_F(LayoutTest, ChannelsOfTwoChassisCannotShareATask)
{
    ASSERT_EQ(daqmxsim_set_devices(LAB), 0);
    // Names the channel that does not fit, its chassis and the chassis the task is on already. One
    // text serves both attempts, since cDAQ9Mod1/ao0 is the culprit each time.
    const std::string refused = "One task cannot contain multiple independent devices. Create one task for each "
                                "independent device.\nPhysical Channel Name: cDAQ9Mod1/ao0\nChassis: cDAQ9\n"
                                "Chassis of the Task: " CHASSIS;
    // In one list, or added to a task of the other chassis: refused whole.
    TaskHandle task = nullptr;
    ASSERT_EQ(DAQmxCreateTask("two", &task), 0);
    // The two channels ahead of the foreign one would be fine by themselves, yet they must not be
    // added either, which the count of 0 below confirms.
    EXPECT_EQ(DAQmxCreateAOVoltageChan(task, MOD2 "/ao0:1, cDAQ9Mod1/ao0", "", -1, 1, DAQmx_Val_Volts, ""), -200558);
    EXPECT_EQ(errorText(), taskError(refused, "two", -200558));
    // Starts at a number the task cannot have, so the 0 expected below must come from the driver.
    uInt32 count = 9;
    ASSERT_EQ(DAQmxGetTaskAttribute(task, DAQmx_Task_NumChans, &count), 0);
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(DAQmxCreateAOVoltageChan(task, MOD2 "/ao0:1", "", -1, 1, DAQmx_Val_Volts, ""), 0);
    EXPECT_EQ(DAQmxCreateAOVoltageChan(task, "cDAQ9Mod1/ao0", "", -1, 1, DAQmx_Val_Volts, ""), -200558);
    EXPECT_EQ(errorText(), taskError(refused, "two", -200558));
    ASSERT_EQ(DAQmxGetTaskAttribute(task, DAQmx_Task_NumChans, &count), 0);
    // Still the two channels added before: a refused addition leaves the task as it was.
    EXPECT_EQ(count, 2u);
    // Another module of the same chassis is welcome.
    EXPECT_EQ(DAQmxCreateAOVoltageChan(task, MODULE "/ao0", "", -1, 1, DAQmx_Val_Volts, ""), 0);
}

// What a started task holds: the modules its channels are on and, with a
// sample clock, its chassis's one analog-output timing engine.
TEST_F(LayoutTest, ATaskThatNeedsWhatAStartedTaskHoldsIsReserved)
{
    struct Case {
        const char *what;
        const char *first;
        bool first_clocked;
        const char *second;
        bool second_clocked;
        int32 status;
    };
    // The second task is refused with -50103 if it shares a module with the first, or if both have
    // a clock on the same chassis. Clocks on MODULE and MOD2 therefore collide, clocks on two
    // chassis do not, and a software-timed task gets along with a clock on the neighbouring
    // module.
    const Case cases[] = {
        {"clocks on two modules of one chassis", MODULE "/ao0", true, MOD2 "/ao0", true, -50103},
        {"clocks on one module", MODULE "/ao0", true, MODULE "/ao1", true, -50103},
        {"clocks on two chassis", MODULE "/ao0", true, "cDAQ9Mod1/ao0", true, 0},
        {"software-timed beside a clock on another module", MODULE "/ao0", true, MOD2 "/ao0", false, 0},
        {"software-timed on a clocked module", MODULE "/ao0", true, MODULE "/ao1", false, -50103},
        {"a clock beside software-timed on another module", MOD2 "/ao0", false, MODULE "/ao0", true, 0},
        {"a clock on a software-timed module", MOD2 "/ao0", false, MOD2 "/ao1", true, -50103},
        {"software-timed twice on one module", MOD2 "/ao0", false, MOD2 "/ao5", false, -50103},
        {"software-timed on two modules", MODULE "/ao0", false, MOD2 "/ao0", false, 0},
        {"a clock over two modules, one held", MOD2 "/ao3", false, MODULE "/ao0, " MOD2 "/ao15", true, -50103},
    };
    ASSERT_EQ(daqmxsim_set_devices(LAB), 0);
    // Twenty values, enough for the largest use below: five scans of two channels take ten.
    const std::vector<double> wave = ramp(10, 2);
    // Makes a task ready to start without starting it. It asks the driver for the number of
    // channels, so the same code fills the buffer for one channel or for two; a software-timed
    // task gets neither clock nor buffer.
    const auto prepare = [&](const char *name, const char *channels, bool clocked) {
        TaskHandle task = makeTaskOn(name, channels);
        uInt32 count = 0;
        EXPECT_EQ(DAQmxGetTaskAttribute(task, DAQmx_Task_NumChans, &count), 0);
        if (clocked) {
            // Continuous, so a clocked first task does not finish by itself and keeps what it
            // holds until it is stopped.
            EXPECT_EQ(DAQmxCfgSampClkTiming(task, "", 1000, DAQmx_Val_Rising, DAQmx_Val_ContSamps, 5), 0);
            EXPECT_EQ(writeScans(task, std::vector<double>(wave.begin(), wave.begin() + 5 * count), count), 0);
        }
        return task;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Ends the tasks of the previous case, which would otherwise still hold their modules. The
        // layout survives a reset, so it is set just once, before the loop.
        ASSERT_EQ(daqmxsim_reset(), 0);
        TaskHandle first = prepare("first", c.first, c.first_clocked);
        ASSERT_EQ(DAQmxStartTask(first), 0) << errorText();
        // Prepared while the first task is running: creating, clocking and filling the second one
        // must work even where the modules are taken. Only the reservation and what implies it are
        // refused.
        TaskHandle second = prepare("second", c.second, c.second_clocked);
        EXPECT_EQ(DAQmxTaskControl(second, DAQmx_Val_Task_Reserve), c.status);
        EXPECT_EQ(DAQmxStartTask(second), c.status);
        if (c.status != 0) {
            EXPECT_EQ(errorText(), taskError("The specified resource is reserved. The operation could not be "
                                             "completed as specified.",
                                             "second", c.status));
            // A software-timed write with auto-start would start the task by itself, so it has to
            // meet the same refusal as the explicit start.
            if (!c.second_clocked) {
                const double level = 0.25;
                EXPECT_EQ(DAQmxWriteAnalogF64(second, 1, 1, 10, DAQmx_Val_GroupByScanNumber, &level, nullptr,
                                              nullptr),
                          c.status);
            }
            // Held until the first one stops.
            ASSERT_EQ(DAQmxStopTask(first), 0);
            // The refused attempts have spoiled nothing: the same task starts now, a clocked one
            // with the samples written to it before.
            EXPECT_EQ(DAQmxStartTask(second), 0);
        }
        EXPECT_EQ(DAQmxStopTask(second), 0);
    }
}

TEST_F(LayoutTest, AResetEndsTheTasksOnItsDeviceOnly)
{
    ASSERT_EQ(daqmxsim_set_devices(LAB), 0);
    // In real time the continuous tasks are still playing when the resets come, so it shows which
    // of them a reset ends.
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    // Starts from done, so a call that fails without writing its answer does not pass for a
    // running task.
    const auto running = [](TaskHandle task) {
        bool32 done = 1;
        EXPECT_EQ(DAQmxIsTaskDone(task, &done), 0);
        return done == 0;
    };
    const auto clocked = [&](const char *name, const char *channel) {
        TaskHandle task = makeTaskOn(name, channel);
        EXPECT_EQ(DAQmxCfgSampClkTiming(task, "", 10, DAQmx_Val_Rising, DAQmx_Val_ContSamps, 10), 0);
        EXPECT_EQ(writeScans(task, ramp(10, 1), 1), 0);
        EXPECT_EQ(DAQmxStartTask(task), 0);
        return task;
    };
    TaskHandle slot1 = clocked("slot1", MODULE "/ao0");
    TaskHandle other = clocked("other chassis", "cDAQ9Mod1/ao0");
    // Software-timed, with no clock or buffer: it is started first, and the write that follows,
    // without auto-start, puts its level out at once.
    TaskHandle slot2 = makeTaskOn("slot2", MOD2 "/ao7");
    const double level = 2.5;
    ASSERT_EQ(DAQmxStartTask(slot2), 0);
    ASSERT_EQ(DAQmxWriteAnalogF64(slot2, 1, 0, 10, DAQmx_Val_GroupByScanNumber, &level, nullptr, nullptr), 0);
    double volts = 0;
    ASSERT_EQ(daqmxsim_get_output(MOD2 "/ao7", &volts), 0);
    EXPECT_EQ(volts, 2.5);

    ASSERT_EQ(DAQmxResetDevice(MOD2), 0);
    EXPECT_FALSE(running(slot2));
    // A task ended by a reset still exists and counts as done, but waiting for it reports -88709
    // instead of success. The timeout of 0 keeps the check from waiting.
    EXPECT_EQ(DAQmxWaitUntilTaskDone(slot2, 0), -88709);
    ASSERT_EQ(daqmxsim_get_output(MOD2 "/ao7", &volts), 0);
    // The reset takes the output back to 0 V from the 2.5 V it was holding.
    EXPECT_EQ(volts, 0.0);
    EXPECT_TRUE(running(slot1));
    EXPECT_TRUE(running(other));
    // The chassis's reset reaches each of its modules, not the other chassis.
    ASSERT_EQ(DAQmxResetDevice(CHASSIS), 0);
    EXPECT_FALSE(running(slot1));
    EXPECT_EQ(DAQmxWaitUntilTaskDone(slot1, 0), -88709);
    EXPECT_TRUE(running(other));
}

TEST_F(LayoutTest, EveryOutputTellsItsLevel)
{
    ASSERT_EQ(daqmxsim_set_devices(LAB), 0);
    TaskHandle task = makeTaskOn("levels", MOD2 "/ao15, " MODULE "/ao2");
    const double levels[2] = {-3.5, 1.25};
    // The task was never started; the auto-start argument of 1 lets this one write do it. The
    // levels go in the order of the channel list: -3.5 to slot 2's ao15, 1.25 to slot 1's ao2.
    ASSERT_EQ(DAQmxWriteAnalogF64(task, 1, 1, 10, DAQmx_Val_GroupByScanNumber, levels, nullptr, nullptr), 0);
    struct Case {
        const char *channel;
        int result;
        double volts;
    };
    // A channel is found in any case of letters, and one never written tells 0. Refused are an
    // index past the module's last, a range, a chassis in place of a module, an unknown device and
    // an empty name.
    const Case cases[] = {
        {MOD2 "/ao15", 0, -3.5}, {"CDAQ1MOD2/AO15", 0, -3.5}, {MODULE "/ao2", 0, 1.25}, {"cDAQ9Mod1/ao2", 0, 0.0},
        {MOD2 "/ao16", -1, 0},   {MOD2 "/ao0:1", -1, 0},      {CHASSIS "/ao0", -1, 0},  {"cDAQ7Mod1/ao0", -1, 0},
        {"", -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.channel);
        // A level no case expects, so a successful call that left it alone would be noticed.
        double volts = 99;
        EXPECT_EQ(daqmxsim_get_output(c.channel, &volts), c.result);
        if (c.result == 0) {
            EXPECT_EQ(volts, c.volts);
        }
    }
    EXPECT_EQ(daqmxsim_get_output(nullptr, nullptr), -1);
    // The four outputs of the build's module in slot 1, as before; none
    // where the layout has no such module.
    EXPECT_EQ(outputs(), (std::vector<double>{0, 0, 1.25, 0}));
    ASSERT_EQ(daqmxsim_set_devices(CHASSIS "=cDAQ-9178;" MOD2 "=NI 9264"), 0);
    double four[4];
    EXPECT_EQ(daqmxsim_get_outputs(four), -1);
}

}  // namespace
