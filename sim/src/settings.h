// The simulator's settings: each comes from an environment variable, read
// once at the first call, and can be overridden by the control API. A
// setting that cannot be used is never ignored: while one stands, every
// driver call fails with a text that names it.
#ifndef DAQMXSIM_SETTINGS_H
#define DAQMXSIM_SETTINGS_H

#include <string>

namespace daqmxsim {

struct Sim;

// In the order their problems are reported: a variable that is no setting
// (most likely a misspelt one) first.
enum class Setting {
    Unknown, TimeScale, Trace, Fail, Capture, Timeline, Devices, Latency, WaitWakes, CaptureLimit, Triggers, Count
};

// The environment variables the simulator reads. Any other that starts
// with "DAQMXSIM_" is a setting that cannot be used.
inline constexpr const char *kSettingVariables[] = {"DAQMXSIM_TIME_SCALE", "DAQMXSIM_TRACE", "DAQMXSIM_FAIL",
                                                    "DAQMXSIM_CAPTURE", "DAQMXSIM_TIMELINE", "DAQMXSIM_DEVICES",
                                                    "DAQMXSIM_LATENCY", "DAQMXSIM_WAIT_WAKES",
                                                    "DAQMXSIM_CAPTURE_LIMIT", "DAQMXSIM_TRIGGERS"};

class Settings {
public:
    double time_scale() const { return time_scale_; }
    void set_time_scale(double scale) { time_scale_ = scale; }
    // Milliseconds every driver call spends on the way to a networked
    // chassis, but the two the driver answers locally.
    double latency_ms() const { return latency_ms_; }
    void set_latency_ms(double ms) { latency_ms_ = ms; }
    // Whether a stop, abort or clear from another thread ends a wait for
    // the task at once (the default), or the wait goes on to the moment
    // the generation would have ended by itself, or its own timeout.
    bool wait_wakes() const { return wait_wakes_; }
    void set_wait_wakes(bool wakes) { wait_wakes_ = wakes; }

    // The text of the first setting that cannot be used, "" when all can.
    const std::string &problem() const;
    void set_problem(Setting setting, std::string text);
    void clear_problem(Setting setting) { set_problem(setting, {}); }

private:
    double time_scale_ = 1.0;
    double latency_ms_ = 0.0;
    bool wait_wakes_ = true;
    std::string problems_[static_cast<int>(Setting::Count)];
};

// A time scale stretches every generation by at most this factor: a second
// of signal then lasts about a quarter of an hour.
constexpr double kMaxTimeScale = 1000.0;

// A time scale is a number from 0 to kMaxTimeScale.
bool valid_time_scale(double scale);
// ... given as text; false for anything else.
bool parse_time_scale(const char *text, double &scale);

// The most latency a call may have: a second, a slow network's round trip.
constexpr double kMaxLatencyMs = 1000.0;

bool valid_latency(double ms);
bool parse_latency(const char *text, double &ms);
// "1" or "0"; false for anything else.
bool parse_wait_wakes(const char *text, bool &wakes);

// Settings from the environment; called once, under the simulator's lock.
void read_environment(Sim &sim);

// Installs fault rules from `source` (the variable or control function that
// gave them); false when one does not parse.
bool install_fault_rules(Sim &sim, const char *rules, const char *source);

// Installs the devices listed in `devices` (from `source`), NULL or "" for the default
// layout; only while no task lives. False when they cannot be used: the
// default layout stands then, and every driver call fails, quoting it.
bool install_devices(Sim &sim, const char *devices, const char *source);

}  // namespace daqmxsim

#endif
