// A task's sample clock: the rates the chassis's timebase can make, and
// the checks of the timing settings that DAQmxCfgSampClkTiming and the
// timing attributes share (the rate's against the task's modules:
// task_rules.h).
#ifndef DAQMXSIM_SAMPLE_CLOCK_H
#define DAQMXSIM_SAMPLE_CLOCK_H

#include "task.h"

#include <cstdint>

namespace daqmxsim {

// The simulator's model of the chassis timebase: the sample clock divides
// it by a whole number.
constexpr double kTimebaseHz = 80e6;

// The rate the clock runs at when `rate` is asked for: 80 MHz / N, N the
// nearest whole divisor (halves rounded up), at least 1.
double coerced_rate(double rate);

// 0 when the task's clock can take the value, else the driver's status,
// with the text that says why.
std::int32_t check_edge(const Task &task, std::int32_t edge);
std::int32_t check_mode(const Task &task, std::int32_t mode);

// Whether a sample clock source names the module's own clock: NULL, ""
// or "OnboardClock".
bool is_onboard_clock(const char *source);

}  // namespace daqmxsim

#endif
