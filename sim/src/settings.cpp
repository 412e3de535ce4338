#include "settings.h"

#include "environment.h"
#include "sim_state.h"
#include "text_util.h"
#include "trace_format.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace daqmxsim {

const std::string &Settings::problem() const
{
    for (const std::string &text : problems_)
        if (!text.empty())
            return text;
    return problems_[0];
}

void Settings::set_problem(Setting setting, std::string text) { problems_[static_cast<int>(setting)] = std::move(text); }

bool valid_time_scale(double scale) { return scale >= 0 && scale <= kMaxTimeScale; }

bool parse_time_scale(const char *text, double &scale)
{
    if (!text)
        return false;
    const char *end = text + std::strlen(text);
    double value = 0;
    const auto result = std::from_chars(text, end, value);
    if (result.ec != std::errc() || result.ptr != end || !valid_time_scale(value))
        return false;
    scale = value;
    return true;
}

bool install_fault_rules(Sim &sim, const char *rules, const char *source)
{
    FaultRulesParse parsed = parse_fault_rules(rules ? rules : "");
    if (!parsed.ok) {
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

namespace {

std::string unusable(const char *name, const std::string &value, const std::string &why)
{
    return std::string("Simulated driver: ") + name + "=\"" + value + "\" cannot be used: " + why + ".";
}

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string> &items)
{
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

}  // namespace

void read_environment(Sim &sim)
{
    check_unknown_settings(sim.settings);
    // An empty variable counts as one that is not set.
    if (const std::string value = environment_value("DAQMXSIM_TIME_SCALE"); !value.empty()) {
        double scale = 1;
        if (parse_time_scale(value.c_str(), scale))
            sim.settings.set_time_scale(scale);
        else
            sim.settings.set_problem(Setting::TimeScale, unusable("DAQMXSIM_TIME_SCALE", value,
                                                                  "the time scale is a number from 0 to " +
                                                                      trace_double(kMaxTimeScale)));
    }
    std::string why;
    if (const std::string value = environment_value("DAQMXSIM_TRACE"); !value.empty() && !sim.trace.open(value, why))
        sim.settings.set_problem(Setting::Trace, unusable("DAQMXSIM_TRACE", value, why));
    if (const std::string value = environment_value("DAQMXSIM_FAIL"); !value.empty())
        install_fault_rules(sim, value.c_str(), "DAQMXSIM_FAIL");
    const std::string capture = environment_value("DAQMXSIM_CAPTURE");
    if (!capture.empty() && !sim.capture.start(capture, why))
        sim.settings.set_problem(Setting::Capture, unusable("DAQMXSIM_CAPTURE", capture, why));
    if (const std::string value = environment_value("DAQMXSIM_CAPTURE_LIMIT"); !value.empty()) {
        std::uint64_t bytes = 0;
        const auto parsed = std::from_chars(value.data(), value.data() + value.size(), bytes);
        if (parsed.ec == std::errc() && parsed.ptr == value.data() + value.size())
            sim.capture.set_limit(bytes);
        else
            sim.settings.set_problem(Setting::CaptureLimit,
                                     unusable("DAQMXSIM_CAPTURE_LIMIT", value,
                                              "the limit is a whole number of bytes, 0 for none"));
    }
    const std::string timeline = environment_value("DAQMXSIM_TIMELINE");
    if (!timeline.empty() && !sim.timeline.open(timeline, why))
        sim.settings.set_problem(Setting::Timeline, unusable("DAQMXSIM_TIMELINE", timeline, why));
}

}  // namespace daqmxsim
