/*
 * Describes the fixed hardware by name and checks channel lists against it. The module's and the
 * channels' names derive from the build-time chassis name, and a list is parsed first, then turned
 * range by range into output numbers.
 */
#include "chassis.h"

#include "channel_list.h"
#include "text_util.h"

namespace daqmxsim::chassis {

std::string_view name() { return DAQMXSIM_CHASSIS; }

std::string module_name() { return std::string(name()) + "Mod1"; }

bool is_chassis(std::string_view device) { return same_name(device, name()); }

std::string channel_name(int output) { return module_name() + "/ao" + std::to_string(output); }

ResolvedChannels resolve_channels(std::string_view list)
{
    ResolvedChannels result;
    const ChannelListParse parsed = parse_channel_list(list);
    if (!parsed.ok) {
        result.status = -200170;
        result.details = "Physical Channel Name: " + parsed.bad_item;
        return result;
    }
    const std::string module = module_name();
    for (const ChannelRange &range : parsed.ranges) {
        // The chassis itself is a device too, but it has no analog outputs.
        if (!same_name(range.device, module) && !is_chassis(range.device)) {
            // An unknown device gets its own status. The chassis passes this test and is refused
            // by the next one as a bad channel.
            result.status = -200220;
            result.details = "Device Specified: " + range.device;
            break;
        }
        // Both ends are checked while still unsigned long, so the casts to int below only see 0 to
        // 3.
        if (!same_name(range.device, module) || !same_name(range.kind, "ao") || range.first >= kOutputs ||
            range.last >= kOutputs) {
            result.status = -200170;
            result.details = "Physical Channel Name: " + range.text + "\nDevice: " + range.device;
            break;
        }
        const int step = range.first <= range.last ? 1 : -1;
        // The end test follows the push, so both ends are included: "ao3:1" gives 3, 2, 1, and a
        // single channel is pushed once.
        for (int c = static_cast<int>(range.first);; c += step) {
            result.outputs.push_back(c);
            if (c == static_cast<int>(range.last))
                break;
        }
    }
    if (result.status != 0)
        result.outputs.clear();
    return result;
}

}  // namespace daqmxsim::chassis
