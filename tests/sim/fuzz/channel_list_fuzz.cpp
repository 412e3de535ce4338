// libFuzzer target for the physical-channel-list parser: it must never
// crash, and what it accepts must be consistent with what it was given.
#include "channel_list.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const daqmxsim::ChannelListParse parsed = daqmxsim::parse_channel_list(text);
    if (!parsed.ok) {
        if (!parsed.ranges.empty() || text.find(parsed.bad_item) == std::string_view::npos)
            __builtin_trap();
        return 0;
    }
    unsigned long limit = 1;
    for (unsigned i = 0; i < daqmxsim::kMaxChannelDigits; ++i)
        limit *= 10;
    if (parsed.ranges.empty())
        __builtin_trap();
    for (const daqmxsim::ChannelRange &range : parsed.ranges) {
        if (range.device.empty() || range.kind.empty() || range.first >= limit || range.last >= limit ||
            text.find(range.text) == std::string_view::npos || text.find(range.device) == std::string_view::npos)
            __builtin_trap();
    }
    return 0;
}
