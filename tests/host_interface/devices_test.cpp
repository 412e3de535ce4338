// aoquad_devices on layouts of the simulated chassis, its buffer and the
// driver's failures; and the open of an unknown device, whose text names
// the devices there are.
#include "host_fixture.h"

#include "daqmxsim.h"

#include <string>

namespace {

class Devices : public HostFixture {
protected:
    void TearDown() override
    {
        daqmxsim_set_devices(nullptr);
        HostFixture::TearDown();
    }
    void layout(const char *devices) { ASSERT_EQ(daqmxsim_set_devices(devices), 0) << devices; }
    // The text of aoquad_devices with a buffer of `size` bytes.
    std::string listed(int32 &status, int32 size = 1 << 16)
    {
        std::string text(static_cast<std::size_t>(size), '\x7f');
        status = aoquad_devices(text.data(), size);
        return text.substr(0, text.find('\0'));
    }
};

const std::string kChassis = DAQMXSIM_CHASSIS_NAME;

std::string outputsOf(const std::string &module, int count)
{
    std::string list;
    for (int c = 0; c < count; ++c)
        list += (c ? ", " : "") + module + "/ao" + std::to_string(c);
    return list;
}

TEST_F(Devices, AreListedOneALineInTheDriversOrderWithTheirAnalogOutputs)
{
    const struct {
        const char *devices;  // null: the default layout
        std::string text;
    } kCases[] = {
        {nullptr, kChassis + "\tcDAQ-9181\t\n" + kChassis + "Mod1\tNI 9263\t" +
                      outputsOf(kChassis + "Mod1", 4) + "\n"},
        {"cDAQ1=cDAQ-9178;cDAQ1Mod1=NI 9264;cDAQ1Mod3=NI 9263",
         "cDAQ1\tcDAQ-9178\t\ncDAQ1Mod1\tNI 9264\t" + outputsOf("cDAQ1Mod1", 16) +
             "\ncDAQ1Mod3\tNI 9263\t" + outputsOf("cDAQ1Mod3", 4) + "\n"},
        // Modules before their chassis, two chassis, one without modules.
        {"lab2Mod4=NI 9263;lab2=cDAQ-9185;rack=cDAQ-9178",
         "lab2Mod4\tNI 9263\t" + outputsOf("lab2Mod4", 4) +
             "\nlab2\tcDAQ-9185\t\nrack\tcDAQ-9178\t\n"},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.devices != nullptr ? c.devices : "the default layout");
        layout(c.devices);
        int32 status = -1;
        EXPECT_EQ(listed(status), c.text);
        EXPECT_EQ(status, 0) << lastError().text;
    }
}

TEST_F(Devices, ATextTooLongForTheBufferIsCutAndTerminated)
{
    layout("cDAQ1=cDAQ-9178;cDAQ1Mod1=NI 9264;cDAQ1Mod3=NI 9263");
    int32 status = -1;
    const std::string whole = listed(status);
    ASSERT_EQ(status, 0);
    const auto size = static_cast<int32>(whole.size());
    EXPECT_EQ(listed(status, size + 1), whole);
    EXPECT_EQ(status, 0);
    for (const int32 small : {size, int32{40}, int32{1}}) {
        SCOPED_TRACE(small);
        EXPECT_EQ(listed(status, small), whole.substr(0, static_cast<std::size_t>(small - 1)));
        EXPECT_EQ(status, AOQUAD_ERROR_INVALID_ARGUMENT);
        EXPECT_NE(lastError().text.find("aoquad_devices: the devices' text takes " +
                                        std::to_string(size + 1) + " bytes"),
                  std::string::npos)
            << lastError().text;
    }
    // No buffer: refused before any driver call.
    const std::size_t calls = traceLines().size();
    char one = 'x';
    EXPECT_EQ(aoquad_devices(nullptr, 100), AOQUAD_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(aoquad_devices(&one, 0), AOQUAD_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(one, 'x');
    EXPECT_EQ(traceLines().size(), calls);
}

TEST_F(Devices, TheDriversFailuresAreReportedAndAValueThatGrewIsReadAgain)
{
    const struct {
        const char *rules;
        int32 status;
        const char *doing;  // in the text
    } kCases[] = {
        {"DAQmxGetSystemInfoAttribute=-50405", -50405, "reading the names of the devices"},
        // Two calls a value, its size and then itself: the chassis's
        // product type and analog outputs, then the module's.
        {"DAQmxGetDeviceAttribute#3=-50405", -50405,
         "reading the analog outputs of " DAQMXSIM_CHASSIS_NAME " "},
        {"DAQmxGetDeviceAttribute#5=-50405", -50405,
         "reading the product type of " DAQMXSIM_CHASSIS_NAME "Mod1"},
        {"DAQmxGetDeviceAttribute#8=-50405", -50405,
         "reading the analog outputs of " DAQMXSIM_CHASSIS_NAME "Mod1"},
        // Too small a buffer for the size the driver gave a moment before:
        // read again.
        {"DAQmxGetSystemInfoAttribute#2=-200228", 0, nullptr},
        {"DAQmxGetDeviceAttribute#2=-200228", 0, nullptr},
        {"DAQmxGetDeviceAttribute#8=-200228", 0, nullptr},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.rules);
        TearDown();
        SetUp();
        failWith(c.rules);
        int32 status = 1;
        const std::string text = listed(status);
        EXPECT_EQ(status, c.status) << lastError().text;
        if (c.doing == nullptr) {
            EXPECT_EQ(text, kChassis + "\tcDAQ-9181\t\n" + kChassis + "Mod1\tNI 9263\t" +
                                outputsOf(kChassis + "Mod1", 4) + "\n");
            continue;
        }
        EXPECT_EQ(text, "");
        EXPECT_EQ(lastError().text.rfind(std::string("aoquad_devices: ") + c.doing, 0), 0u)
            << lastError().text;
    }
}

TEST_F(Devices, AnOpenOfAnUnknownDeviceNamesTheDevicesThatExist)
{
    const struct {
        const char *devices;
        const char *known;  // the last line of the open's text
    } kCases[] = {
        {"cDAQ1=cDAQ-9178;cDAQ1Mod1=NI 9264;cDAQ1Mod3=NI 9263;cDAQ2=cDAQ-9181",
         "Devices the driver knows: cDAQ1 (cDAQ-9178, no analog outputs), cDAQ1Mod1 (NI 9264, "
         "analog outputs ao0 to ao15), cDAQ1Mod3 (NI 9263, analog outputs ao0 to ao3), cDAQ2 "
         "(cDAQ-9181, no analog outputs)"},
        {"lab=cDAQ-9185", "Devices the driver knows: lab (cDAQ-9185, no analog outputs)"},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.devices);
        layout(c.devices);
        aoquad_outputs *outputs = nullptr;
        EXPECT_EQ(aoquad_outputs_open("cDAQ9", -10, 10, &outputs), -200220);
        const std::string text = lastError().text;
        EXPECT_EQ(text.rfind("aoquad_outputs_open: self-testing the device cDAQ9", 0), 0u) << text;
        EXPECT_NE(text.find("Status Code: -200220\n"), std::string::npos) << text;
        EXPECT_EQ(text.substr(text.rfind('\n') + 1), c.known);
    }
    // A channel list that names a module the driver does not know.
    layout("cDAQ1=cDAQ-9178;cDAQ1Mod3=NI 9263");
    aoquad_outputs *listed = nullptr;
    EXPECT_EQ(aoquad_outputs_open_channels("cDAQ1Mod3/ao0, cDAQ1Mod7/ao0", -10, 10, &listed),
              -200220);
    const std::string said = lastError().text;
    EXPECT_NE(said.find("cDAQ1Mod7"), std::string::npos) << said;
    EXPECT_EQ(said.substr(said.rfind('\n') + 1),
              "Devices the driver knows: cDAQ1 (cDAQ-9178, no analog outputs), cDAQ1Mod3 "
              "(NI 9263, analog outputs ao0 to ao3)");
    // Another status of the self-test names none (a warning here); neither
    // does an open whose list of devices the driver cannot give.
    layout(nullptr);
    failWith("DAQmxSelfTestDevice=200015");
    aoquad_outputs *outputs = nullptr;
    EXPECT_EQ(aoquad_outputs_open(nullptr, -10, 10, &outputs), 200015);
    opened_.push_back(outputs);
    EXPECT_EQ(lastError().text.find("Devices the driver knows"), std::string::npos);
    failWith("DAQmxGetSystemInfoAttribute=-50405");
    EXPECT_EQ(aoquad_outputs_open("cDAQ9", -10, 10, &outputs), -200220);
    const std::string text = lastError().text;
    EXPECT_EQ(text.find("Devices the driver knows"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 20), "Status Code: -200220") << text;
}

}  // namespace
