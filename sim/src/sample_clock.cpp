/*
 * Turns a requested sample rate into one the timebase divides down to, and vets clock settings.
 * The checks change nothing in the task: they only read its name for the error text.
 */
#include "sample_clock.h"

#include "error_text.h"
#include "text_util.h"
#include "trace_format.h"

#include <cmath>
#include <string>

namespace daqmxsim {
namespace {

constexpr std::int32_t kBadValue = -200077;

std::int32_t bad_value(const Task &task, const char *property, const std::string &requested)
{
    return fail(kBadValue, task.name, std::string("Property: ") + property + "\nRequested Value: " + requested);
}

}  // namespace

double coerced_rate(double rate)
{
    // 44100 Hz gives 1814.06, so N is 1814 and the clock runs at about 44101.43 Hz.
    const double divisor = std::floor(kTimebaseHz / rate + 0.5);
    // Above 160 MHz the quotient rounds to 0, which must not become the divisor.
    return kTimebaseHz / (divisor < 1 ? 1 : divisor);
}

std::int32_t check_edge(const Task &task, std::int32_t edge)
{
    if (edge != DAQmx_Val_Rising && edge != DAQmx_Val_Falling)
        return bad_value(task, "SampClk.ActiveEdge", std::to_string(edge));
    return 0;
}

std::int32_t check_mode(const Task &task, std::int32_t mode)
{
    if (mode != DAQmx_Val_FiniteSamps && mode != DAQmx_Val_ContSamps)
        return bad_value(task, "SampQuant.SampMode", std::to_string(mode));
    return 0;
}

bool is_onboard_clock(const char *source) { return !source || !*source || same_name(source, "OnboardClock"); }

}  // namespace daqmxsim
