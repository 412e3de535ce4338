// Parser of the setting DAQMXSIM_TRIGGERS, "TERMINAL@SECONDS,...": every
// arm on TERMINAL gets one edge SECONDS after it (scaled by the time
// scale), from the first entry that names TERMINAL, in any case. A pure
// function, as the fault rules' parser is.
#ifndef DAQMXSIM_TRIGGER_SCHEDULE_H
#define DAQMXSIM_TRIGGER_SCHEDULE_H

#include <string>
#include <string_view>
#include <vector>

namespace daqmxsim {

// The longest delay an entry may give, in seconds (some eleven days).
constexpr double kMaxTriggerDelaySeconds = 1e6;

struct TriggerEntry {
    std::string terminal;
    double seconds = 0;
};

struct TriggerScheduleParse {
    bool ok = false;
    std::vector<TriggerEntry> entries;  // empty unless ok
    std::string bad_entry;              // the first entry that did not parse
    std::string reason;                 // why, in a few words
};

TriggerScheduleParse parse_trigger_schedule(std::string_view text);

// The delay of the first entry for `terminal`, or a negative number when
// none names it.
double edge_delay(const std::vector<TriggerEntry> &entries, std::string_view terminal);

}  // namespace daqmxsim

#endif
