#include "settings.h"

#include "sim_state.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace daqmxsim {

const std::string &Settings::problem() const
{
    for (const std::string &text : problems_)
        if (!text.empty())
            return text;
    return problems_[0];
}

void Settings::set_problem(Setting setting, std::string text) { problems_[static_cast<int>(setting)] = std::move(text); }

bool parse_time_scale(const char *text, double &scale)
{
    if (!text)
        return false;
    const char *end = text + std::strlen(text);
    double value = 0;
    const auto result = std::from_chars(text, end, value);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value) || value < 0)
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

const char *variable(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value ? value : nullptr;
}

std::string unusable(const char *name, const char *value, const char *why)
{
    return std::string("Simulated driver: ") + name + "=\"" + value + "\" cannot be used: " + why + ".";
}

}  // namespace

void read_environment(Sim &sim)
{
    if (const char *value = variable("DAQMXSIM_TIME_SCALE")) {
        double scale = 1;
        if (parse_time_scale(value, scale))
            sim.settings.set_time_scale(scale);
        else
            sim.settings.set_problem(Setting::TimeScale, unusable("DAQMXSIM_TIME_SCALE", value,
                                                                  "the time scale is a number of 0 or more"));
    }
    if (const char *value = variable("DAQMXSIM_TRACE"); value && !sim.trace.open(value))
        sim.settings.set_problem(Setting::Trace,
                                 unusable("DAQMXSIM_TRACE", value, "the file cannot be opened for appending"));
    if (const char *value = variable("DAQMXSIM_FAIL"))
        install_fault_rules(sim, value, "DAQMXSIM_FAIL");
    if (const char *value = variable("DAQMXSIM_CAPTURE"); value && !sim.capture.start(value))
        sim.settings.set_problem(Setting::Capture,
                                 unusable("DAQMXSIM_CAPTURE", value, "the file cannot be opened for writing"));
    if (const char *value = variable("DAQMXSIM_TIMELINE"); value && !sim.timeline.open(value))
        sim.settings.set_problem(Setting::Timeline,
                                 unusable("DAQMXSIM_TIMELINE", value, "the file cannot be opened for writing"));
}

}  // namespace daqmxsim
