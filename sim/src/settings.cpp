/*
 * Turns text from the environment or a caller into simulator settings, and keeps one problem text
 * per setting for those that cannot be used. A value is parsed in full before anything is changed;
 * success stores it, while failure records a text that quotes the value and where it came from.
 * Fault rules and devices also clear their earlier problem on success, so a good value given later
 * lifts the failure. read_environment runs all of this once, from Sim::lock.
 */
#include "settings.h"

#include "environment.h"
#include "sim_state.h"
#include "text_util.h"
#include "trace_format.h"
#include "triggers.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace daqmxsim {

const std::string &Settings::problem() const
{
    // The array is indexed by Setting, so the enum's order decides which problem is reported, not
    // the order in which they were found.
    for (const std::string &text : problems_)
        if (!text.empty())
            return text;
    // Every text is empty here, so the first one serves as the "" to return; a reference to a
    // local string would dangle.
    return problems_[0];
}

// Each setting has one slot: a new text replaces the old one, and an empty text clears it.
void Settings::set_problem(Setting setting, std::string text) { problems_[static_cast<int>(setting)] = std::move(text); }

// NaN fails both comparisons and is refused.
bool valid_time_scale(double scale) { return scale >= 0 && scale <= kMaxTimeScale; }

namespace {

// A number for which `valid` holds, given as text: `value` is set only then.
bool parse_valid(const char *text, bool (*valid)(double), double &value)
{
    double parsed = 0;
    if (!text || !parse_decimal(text, parsed) || !valid(parsed))
        return false;
    value = parsed;
    return true;
}

}  // namespace

bool parse_time_scale(const char *text, double &scale) { return parse_valid(text, valid_time_scale, scale); }

bool valid_latency(double ms) { return ms >= 0 && ms <= kMaxLatencyMs; }

bool parse_latency(const char *text, double &ms) { return parse_valid(text, valid_latency, ms); }

bool parse_wait_wakes(const char *text, bool &wakes)
{
    // The whole text must match, so "01", "1 " and "true" are refused, as is an empty text.
    if (!text || (std::strcmp(text, "0") != 0 && std::strcmp(text, "1") != 0))
        return false;
    wakes = text[0] == '1';
    return true;
}

bool install_fault_rules(Sim &sim, const char *rules, const char *source)
{
    // NULL is parsed as an empty rule text.
    FaultRulesParse parsed = parse_fault_rules(rules ? rules : "");
    if (!parsed.ok) {
        // Rules installed earlier go too, so a failed replacement does not leave the old ones in
        // force.
        sim.faults.drop_rules();
        sim.settings.set_problem(Setting::Fail, std::string("Simulated driver: the fault rule \"") +
                                                    parsed.bad_rule + "\" from " + source +
                                                    " cannot be parsed: " + parsed.reason + ".");
        return false;
    }
    sim.faults.set_rules(std::move(parsed.rules));
    sim.settings.clear_problem(Setting::Fail);
    return true;
}

bool install_devices(Sim &sim, const char *devices, const char *source)
{
    // use_layout also puts every output back to 0 V, on each of the three paths below.
    if (!devices || !*devices) {
        sim.use_layout(Layout::standard());
        sim.settings.clear_problem(Setting::Devices);
        return true;
    }
    const LayoutSpecParse parsed = parse_layout_spec(devices);
    if (!parsed.ok) {
        // The standard layout replaces whatever was installed before, not just a missing one.
        sim.use_layout(Layout::standard());
        sim.settings.set_problem(Setting::Devices, std::string("Simulated driver: the devices \"") + devices +
                                                       "\" from " + source + " cannot be used: " + parsed.reason +
                                                       ".");
        return false;
    }
    sim.use_layout(Layout(parsed.devices));
    sim.settings.clear_problem(Setting::Devices);
    return true;
}

namespace {

std::string unusable(const char *name, const std::string &value, const std::string &why)
{
    return std::string("Simulated driver: ") + name + "=\"" + value + "\" cannot be used: " + why + ".";
}

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string> &items)
{
    // With three items, the second is preceded by ", " and the third, where i + 1 equals the size,
    // by " and ".
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

bool known_setting(std::string_view name)
{
    // Windows ignores case in the names of environment variables, so the comparison there goes
    // through same_name; elsewhere the match is exact.
    for (const char *known : kSettingVariables)
#if defined(_WIN32)
        if (same_name(name, known))
#else
        if (name == known)
#endif
            return true;
    return false;
}

void check_unknown_settings(Settings &settings)
{
    // All unknown names go into one text, because Setting::Unknown has a single slot and a second
    // call would overwrite the first.
    std::vector<std::string> unknown;
    for (std::string &name : environment_names("DAQMXSIM_"))
        if (!known_setting(name))
            unknown.push_back(std::move(name));
    if (unknown.empty())
        return;
    const bool one = unknown.size() == 1;
    settings.set_problem(Setting::Unknown,
                         std::string("Simulated driver: the environment variable") + (one ? " " : "s ") +
                             listed(unknown) + (one ? " is not a setting" : " are not settings") +
                             " of the simulated driver, whose settings are " +
                             listed({std::begin(kSettingVariables), std::end(kSettingVariables)}) + ".");
}

// A setting of one value; an empty variable counts as one that is not set.
template <class Value>
void read_value(Settings &settings, Setting setting, const char *name, bool (*parse)(const char *, Value &),
                void (Settings::*set)(Value), const std::string &rule)
{
    const std::string text = environment_value(name);
    if (text.empty())
        return;
    // The setter is called only after a successful parse, so a refused value leaves the setting at
    // what it was, the default at startup.
    Value value{};
    if (parse(text.c_str(), value))
        (settings.*set)(value);
    else
        settings.set_problem(setting, unusable(name, text, rule));
}

}  // namespace

// The caller, Sim::lock, already holds the simulator's mutex, which is not recursive: nothing
// called from here may lock it again. One bad variable does not stop the others from being read.
void read_environment(Sim &sim)
{
    check_unknown_settings(sim.settings);
    read_value(sim.settings, Setting::TimeScale, "DAQMXSIM_TIME_SCALE", parse_time_scale, &Settings::set_time_scale,
               "the time scale is a number from 0 to " + trace_double(kMaxTimeScale));
    read_value(sim.settings, Setting::Latency, "DAQMXSIM_LATENCY", parse_latency, &Settings::set_latency_ms,
               "the latency is a number of milliseconds from 0 to " + trace_double(kMaxLatencyMs));
    read_value(sim.settings, Setting::WaitWakes, "DAQMXSIM_WAIT_WAKES", parse_wait_wakes, &Settings::set_wait_wakes,
               "it is 1 (a stop, abort or clear from another thread ends a wait at once; the default) or 0 (it "
               "does not)");
    // Shared by the trace, capture and timeline below; it is read only right after one of them has
    // failed.
    std::string why;
    if (const std::string value = environment_value("DAQMXSIM_TRACE"); !value.empty() && !sim.trace.open(value, why))
        sim.settings.set_problem(Setting::Trace, unusable("DAQMXSIM_TRACE", value, why));
    // The result is not needed: install_fault_rules records its own problem, as install_devices
    // does further down.
    if (const std::string value = environment_value("DAQMXSIM_FAIL"); !value.empty())
        install_fault_rules(sim, value.c_str(), "DAQMXSIM_FAIL");
    const std::string capture = environment_value("DAQMXSIM_CAPTURE");
    if (!capture.empty() && !sim.capture.start(capture, why))
        sim.settings.set_problem(Setting::Capture, unusable("DAQMXSIM_CAPTURE", capture, why));
    if (const std::string value = environment_value("DAQMXSIM_DEVICES"); !value.empty())
        install_devices(sim, value.c_str(), "DAQMXSIM_DEVICES");
    if (const std::string value = environment_value("DAQMXSIM_CAPTURE_LIMIT"); !value.empty()) {
        std::uint64_t bytes = 0;
        // from_chars takes no sign or leading space and reports a number too large for 64 bits
        // through ec. It stops at the first character that is no digit, so "100MB" parses as 100
        // with ptr at the "M"; comparing ptr with the end refuses such a text.
        const auto parsed = std::from_chars(value.data(), value.data() + value.size(), bytes);
        if (parsed.ec == std::errc() && parsed.ptr == value.data() + value.size())
            sim.capture.set_limit(bytes);
        else
            sim.settings.set_problem(Setting::CaptureLimit,
                                     unusable("DAQMXSIM_CAPTURE_LIMIT", value,
                                              "the limit is a whole number of bytes, 0 for none"));
    }
    if (const std::string value = environment_value("DAQMXSIM_TRIGGERS"); !value.empty())
        install_trigger_schedule(sim, value.c_str(), "DAQMXSIM_TRIGGERS");
    const std::string timeline = environment_value("DAQMXSIM_TIMELINE");
    if (!timeline.empty() && !sim.timeline.open(timeline, why))
        sim.settings.set_problem(Setting::Timeline, unusable("DAQMXSIM_TIMELINE", timeline, why));
}

}  // namespace daqmxsim
