// libFuzzer target for the parser of DAQMXSIM_TRIGGERS: it must never
// crash, every entry it accepts must name a terminal with a delay within
// the bounds, and a refusal must quote the input.
#include "trigger_schedule.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const daqmxsim::TriggerScheduleParse parsed = daqmxsim::parse_trigger_schedule(text);
    if (!parsed.ok) {
        if (!parsed.entries.empty() || parsed.reason.empty() || text.find(parsed.bad_entry) == std::string_view::npos)
            __builtin_trap();
        return 0;
    }
    for (const daqmxsim::TriggerEntry &entry : parsed.entries)
        if (entry.terminal.empty() || !(entry.seconds >= 0) || entry.seconds > daqmxsim::kMaxTriggerDelaySeconds ||
            text.find(entry.terminal) == std::string_view::npos)
            __builtin_trap();
    return 0;
}
