/*
 * Reads the trigger schedule from its text and looks delays up in the result. The parse is all or
 * nothing: one bad entry empties the list and is reported with a reason.
 */
#include "trigger_schedule.h"

#include "text_util.h"

namespace daqmxsim {

TriggerScheduleParse parse_trigger_schedule(std::string_view text)
{
    TriggerScheduleParse parsed;
    // A blank setting is valid and means no scheduled edges.
    if (trim(text).empty()) {
        parsed.ok = true;
        return parsed;
    }
    parsed.ok = for_each_item(text, [&](std::string_view entry) {
        // Splits at the last '@', so a terminal may itself contain one.
        const std::size_t at = entry.rfind('@');
        TriggerEntry edge;
        // Each test relies on the ones before it. Writing the range test as !(seconds >= 0) also
        // refuses a NaN, for which every comparison is false.
        if (at == std::string_view::npos)
            parsed.reason = "no '@SECONDS'";
        else if ((edge.terminal = std::string(trim(entry.substr(0, at)))).empty())
            parsed.reason = "no terminal before '@'";
        else if (!parse_decimal(trim(entry.substr(at + 1)), edge.seconds) || !(edge.seconds >= 0) ||
                 edge.seconds > kMaxTriggerDelaySeconds)
            parsed.reason = "SECONDS must be a number from 0 to 1000000";
        if (!parsed.reason.empty()) {
            parsed.bad_entry = std::string(entry);
            return false;
        }
        parsed.entries.push_back(std::move(edge));
        return true;
    });
    // Drops the good entries read before the bad one.
    if (!parsed.ok)
        parsed.entries.clear();
    return parsed;
}

double edge_delay(const std::vector<TriggerEntry> &entries, std::string_view terminal)
{
    for (const TriggerEntry &entry : entries)
        if (same_name(entry.terminal, terminal))
            return entry.seconds;
    // Cannot be mistaken for a delay, since the parser takes none below 0.
    return -1;
}

}  // namespace daqmxsim
