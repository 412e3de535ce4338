#include "settings.h"

#include "sim_state.h"
#include "trace_format.h"

#include <charconv>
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

const char *variable(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value ? value : nullptr;
}

std::string unusable(const char *name, const char *value, const std::string &why)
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
                                                                  "the time scale is a number from 0 to " +
                                                                      trace_double(kMaxTimeScale)));
    }
    std::string why;
    if (const char *value = variable("DAQMXSIM_TRACE"); value && !sim.trace.open(value, why))
        sim.settings.set_problem(Setting::Trace, unusable("DAQMXSIM_TRACE", value, why));
    if (const char *value = variable("DAQMXSIM_FAIL"))
        install_fault_rules(sim, value, "DAQMXSIM_FAIL");
    if (const char *value = variable("DAQMXSIM_CAPTURE"); value && !sim.capture.start(value, why))
        sim.settings.set_problem(Setting::Capture, unusable("DAQMXSIM_CAPTURE", value, why));
}

}  // namespace daqmxsim
