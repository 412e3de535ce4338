// Opening outputs: the device's or the chassis's self-test, and for a
// channel list the driver's check of it, before a handle is made.
#include "open_outputs.h"

#include "devices.h"
#include "outputs.h"
#include "registry.h"
#include "self_test.h"

#include "console_output/task_setup.h"
#include "common/number_text.h"
#include "driver/daqmx_status.h"
#include "player/task_driver.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace aoquad::host {
namespace {

}  // namespace

void chassisOf(const driver::Binding &binding, const char *device, char *chassis)
{
    chassis[0] = '\0';
    if (binding.optional.DAQmxGetDeviceAttribute != nullptr &&
        binding.optional.DAQmxGetDeviceAttribute(device, AOQUAD_DAQMX_DEV_CHASSIS_OF_MODULE, chassis,
                                                 static_cast<uInt32>(kDeviceSize)) >= 0 &&
        chassis[0] != '\0') {
        chassis[kDeviceSize - 1] = '\0';
        return;
    }
    std::snprintf(chassis, kDeviceSize, "%s", device);
    const char *mod = std::strstr(chassis, "Mod");
    for (; mod != nullptr; mod = std::strstr(mod + 1, "Mod")) {
        const char *digits = mod + 3;
        bool allDigits = *digits != '\0';
        for (const char *d = digits; *d != '\0'; ++d)
            allDigits = allDigits && *d >= '0' && *d <= '9';
        if (allDigits && mod != chassis) {
            chassis[mod - chassis] = '\0';
            return;
        }
    }
}

namespace {

// The widest voltage range that every device of the list reports; false
// when one of them does not say.
bool widestRange(const driver::Binding &binding, const ChannelList &list, float64 &low,
                 float64 &high)
{
    if (binding.optional.DAQmxGetDeviceAttribute == nullptr)
        return false;
    low = -HUGE_VAL;
    high = HUGE_VAL;
    for (std::int32_t d = 0; d < list.deviceCount; ++d) {
        float64 ranges[64] = {};
        const int32 status = binding.optional.DAQmxGetDeviceAttribute(
            list.devices[d], AOQUAD_DAQMX_DEV_AO_VOLTAGE_RANGES, ranges, static_cast<uInt32>(64));
        if (status < 0)
            return false;
        const int32 values = status > 0 && status < 64 ? status : 64;
        float64 lo = HUGE_VAL, hi = -HUGE_VAL;
        for (int32 i = 0; i + 1 < values; i += 2) {
            if (!(ranges[i] < ranges[i + 1]))
                continue;
            lo = std::fmin(lo, ranges[i]);
            hi = std::fmax(hi, ranges[i + 1]);
        }
        if (!(lo < hi))
            return false;
        low = std::fmax(low, lo);
        high = std::fmin(high, hi);
    }
    return low < high;
}

// The driver's check of the list: a task made with its channels at the
// widest range the devices report, and cleared.
void checkList(const driver::Binding &binding, std::uint64_t number, const ChannelList &list,
               float64 minVolts, float64 maxVolts, Outcome &out)
{
    float64 low = minVolts, high = maxVolts;
    const bool reported = widestRange(binding, list, low, high);
    if (!reported) {
        low = minVolts;
        high = maxVolts;
    }
    char name[64];
    std::snprintf(name, sizeof name, "aoquad_%" PRIu64 "_check", number);
    TaskHandle task = nullptr;
    const player::ChannelSet channels{list.given, list.count, low, high};
    Outcome check;
    player::createOutputTask(binding, name, channels, task, check);
    if (task != nullptr)
        player::clearTask(binding, task, check);
    // Without the devices' ranges the check is made at the declared one: a
    // range the module cannot produce is the first set's or play's to
    // refuse, as for any outputs.
    if (!reported && check.status == DAQMX_STATUS_VALUE_NOT_SUPPORTED)
        return;
    out.merge(check);
}

bool selfTestChassis(const driver::Binding &binding, const ChannelList &list, Outcome &out)
{
    char tested[kMostChannels][kDeviceSize];
    std::int32_t count = 0;
    for (std::int32_t d = 0; d < list.deviceCount; ++d) {
        char chassis[kDeviceSize];
        chassisOf(binding, list.devices[d], chassis);
        bool seen = false;
        for (std::int32_t t = 0; t < count && !seen; ++t)
            seen = std::strcmp(tested[t], chassis) == 0;
        if (seen)
            continue;
        std::snprintf(tested[count++], kDeviceSize, "%s", chassis);
        out.driver(binding, selfTestForOpen(binding.api, chassis),
                   "Self-testing the device %s (DAQmxSelfTestDevice)", chassis);
        if (out.failed())
            return false;
    }
    return true;
}

}  // namespace

bool checkVolts(float64 minVolts, float64 maxVolts, Outcome &out)
{
    if (std::isfinite(minVolts) && std::isfinite(maxVolts) && minVolts < maxVolts)
        return true;
    out.own(AOQUAD_ERROR_INVALID_ARGUMENT,
            "The range %s to %s V is not a range: both finite, minVolts < maxVolts",
            exactNumber(minVolts).text, exactNumber(maxVolts).text);
    return false;
}

aoquad_outputs *openOutputs(const driver::Binding &binding, const char *device,
                            const char *channels, float64 minVolts, float64 maxVolts, Outcome &out)
{
    HeapPtr<ChannelList> list = makeHeap<ChannelList>();
    if (!list) {
        out.own(AOQUAD_ERROR_OUT_OF_MEMORY, "Allocating the channel list");
        return nullptr;
    }
    const std::uint64_t number = nextHandleNumber();
    if (channels == nullptr) {
        // <device>Mod1/ao0:3 with today's calls: the device's self-test,
        // and no list check.
        char given[kDeviceSize + sizeof "Mod1/ao0:3"];
        std::snprintf(given, sizeof given, "%sMod1/ao0:3", device);
        if (!expandChannels(given, *list, out))
            return nullptr;
        out.driver(binding, selfTestForOpen(binding.api, device),
                   "Self-testing the device %s (DAQmxSelfTestDevice)", device);
        // The chassis comes first among the devices, as for a list.
        std::memmove(list->devices[1], list->devices[0], kDeviceSize);
        std::snprintf(list->devices[0], kDeviceSize, "%s", device);
        list->deviceCount = 2;
    } else {
        if (!expandChannels(channels, *list, out))
            return nullptr;
        if (selfTestChassis(binding, *list, out))
            checkList(binding, number, *list, minVolts, maxVolts, out);
    }
    nameKnownDevices(binding, out);
    if (out.failed())
        return nullptr;
    HeapPtr<Outputs> made = makeHeap<Outputs>(number, *list, minVolts, maxVolts);
    if (!made) {
        out.own(AOQUAD_ERROR_OUT_OF_MEMORY, "Allocating the handle");
        return nullptr;
    }
    return registerOutputs(std::move(made), out);
}

}  // namespace aoquad::host
