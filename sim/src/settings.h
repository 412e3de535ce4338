// The simulator's settings: each comes from an environment variable, read
// once at the first call, and can be overridden by the control API. A
// setting that cannot be used is never ignored: while one stands, every
// driver call fails with a text that names it.
#ifndef DAQMXSIM_SETTINGS_H
#define DAQMXSIM_SETTINGS_H

#include <string>

namespace daqmxsim {

struct Sim;

enum class Setting { TimeScale, Trace, Fail, Capture, Timeline, Count };

class Settings {
public:
    double time_scale() const { return time_scale_; }
    void set_time_scale(double scale) { time_scale_ = scale; }

    // The text of the first setting that cannot be used, "" when all can.
    const std::string &problem() const;
    void set_problem(Setting setting, std::string text);
    void clear_problem(Setting setting) { set_problem(setting, {}); }

private:
    double time_scale_ = 1.0;
    std::string problems_[static_cast<int>(Setting::Count)];
};

// A time scale is a finite number >= 0; false for anything else.
bool parse_time_scale(const char *text, double &scale);

// Settings from the environment; called once, under the simulator's lock.
void read_environment(Sim &sim);

// Installs fault rules from `source` (the variable or control function that
// gave them); false when one does not parse.
bool install_fault_rules(Sim &sim, const char *rules, const char *source);

}  // namespace daqmxsim

#endif
