// The open's self-test: retried after pauses while the device fails it,
// and not at all for a device the driver does not know (the retry used to
// be a busy loop of 1000 tries in 12 ms, for either).
#include "host_fixture.h"

namespace {

using OpenSelfTest = HostFixture;

TEST_F(OpenSelfTest, IsRetriedWithPausesWhileItFailsAndNeverForAnUnknownDevice)
{
    const struct {
        const char *rules;
        const char *device;
        int32 status;
        std::size_t fewestTries, mostTries;
    } kCases[] = {
        {"", "NoSuchChassis", -200220, 1, 1},
        {"DAQmxSelfTestDevice#1-2=-201003", nullptr, 0, 3, 3},
        // A few seconds of patience, with growing pauses between the tries.
        {"DAQmxSelfTestDevice=-201003", nullptr, -201003, 5, 100},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.rules);
        TearDown();
        SetUp();
        if (c.rules[0] != '\0')
            failWith(c.rules);
        aoquad_outputs *outputs = nullptr;
        EXPECT_EQ(aoquad_outputs_open(c.device, -10, 10, &outputs), c.status)
            << lastError().text;
        if (outputs != nullptr)
            opened_.push_back(outputs);
        const std::size_t tries = linesStartingWith(traceLines(), "DAQmxSelfTestDevice(").size();
        EXPECT_GE(tries, c.fewestTries);
        EXPECT_LE(tries, c.mostTries);
    }
}

}  // namespace
