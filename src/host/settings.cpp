// The outputs' settings: names and values as text, holding for every
// playback started after them.
#include "outputs.h"

#include "common/number_text.h"
#include "driver/outcome.h"

#include <cstdio>
#include <cstring>

namespace aoquad::host {
namespace {

// Only for the error texts: a new setting also needs its comparison in configure and in setting.
constexpr char kNames[] = "start_trigger, start_trigger_edge, after_playback";

bool is(const char *a, const char *b) { return std::strcmp(a, b) == 0; }

}  // namespace

// Checks the name, then that the player is idle, then the value; each refusal returns before
// settings_ is written, so the old value stays in force.
void Outputs::configure(const char *name, const char *value, Outcome &out)
{
    if (name == nullptr || value == nullptr) {
        out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "The setting's %s is NULL",
                name == nullptr ? "name" : "value");
        return;
    }
    const bool known = is(name, "start_trigger") || is(name, "start_trigger_edge") ||
                       is(name, "after_playback");
    if (!known) {
        out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "There is no setting %.200s: the settings are %s",
                name, kNames);
        return;
    }
    // Asked before settingsLock_ is taken, so the player is not called with that lock held.
    if (!player_.idle("Changing a setting", out))
        return;
    ScopedLock hold(settingsLock_);
    if (is(name, "start_trigger")) {
        // A text as long as the array leaves no room for the terminating null; without this check
        // snprintf would cut it silently and store another terminal name.
        if (std::strlen(value) >= sizeof settings_.trigger.terminal) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT,
                    "start_trigger takes a terminal such as /cDAQ1/PFI0 of at most %d bytes, or \"\" "
                    "for none",
                    static_cast<int>(sizeof settings_.trigger.terminal - 1));
            return;
        }
        std::snprintf(settings_.trigger.terminal, sizeof settings_.trigger.terminal, "%s", value);
    } else if (is(name, "start_trigger_edge")) {
        if (!is(value, "rising") && !is(value, "falling")) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT,
                    "start_trigger_edge takes rising or falling, not %.200s", value);
            return;
        }
        // The value is one of the two by now, so false means rising.
        settings_.trigger.falling = is(value, "falling");
    } else {
        // Only after_playback can get here, since unknown names were refused above; a name added
        // to that check needs its own branch before this one.
        if (!is(value, "hold") && !is(value, "zero")) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "after_playback takes hold or zero, not %.200s",
                    value);
            return;
        }
        const bool zero = is(value, "zero");
        // Both bounds count as inside: 0 to 5 V is accepted, 1 to 5 V is refused because 1 is
        // above 0. Written as a negation, so a NaN bound is refused too.
        if (zero && !(channels_.minVolts <= 0 && channels_.maxVolts >= 0)) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT,
                    "after_playback zero needs 0 V in the declared range, %s to %s V",
                    exactNumber(channels_.minVolts).text, exactNumber(channels_.maxVolts).text);
            return;
        }
        settings_.zeroAfter = zero;
    }
}

// Formats the value into a local buffer under settingsLock_ and copies it to the caller's buffer
// once the lock is released.
void Outputs::setting(const char *name, char *value, int32 size, Outcome &out) const
{
    if (name == nullptr || value == nullptr || size <= 0) {
        out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "The setting's %s",
                name == nullptr ? "name is NULL" : "buffer is NULL or of no size");
        return;
    }
    char text[player::kTerminalSize];
    {
        ScopedLock hold(settingsLock_);
        if (is(name, "start_trigger")) {
            std::snprintf(text, sizeof text, "%s", settings_.trigger.terminal);
        } else if (is(name, "start_trigger_edge")) {
            std::snprintf(text, sizeof text, "%s", settings_.trigger.falling ? "falling" : "rising");
        } else if (is(name, "after_playback")) {
            std::snprintf(text, sizeof text, "%s", settings_.zeroAfter ? "zero" : "hold");
        } else {
            // Leaves the caller a terminated string even on failure; the size check above
            // guarantees room for this one byte.
            value[0] = '\0';
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT,
                    "There is no setting %.200s: the settings are %s", name, kNames);
            return;
        }
    }
    copyTextChecked(value, size, text, "The setting's value", out);
}

}  // namespace aoquad::host
