// Setting and resetting the timing attributes: each as the matching
// argument of DAQmxCfgSampClkTiming, checked the same way, while the task
// is idle. Only a task with a sample clock has them.
#include "attributes.h"

#include "error_text.h"
#include "sample_clock.h"
#include "task_rules.h"

#include <string>

namespace daqmxsim {
namespace {

// The driver's defaults, as a reset restores them; the rate and the
// samples per channel are the simulator's model.
constexpr double kDefaultRate = 1000.0;
constexpr std::uint64_t kDefaultSampsPerChan = 1000;

std::string property_line(const Attribute &a) { return std::string("Property: ") + a.property; }

}  // namespace

int32 set_timing(const Layout &layout, Task &task, const Attribute &a, const AttributeValue &value)
{
    if (!task.timed)
        return fail(-200452, task.name, property_line(a));
    if (task.state != RunState::Idle)
        return fail(-200557, task.name, property_line(a));
    const auto integer = static_cast<std::int32_t>(value.integer);
    switch (a.id) {
    case DAQmx_SampClk_Rate:
        if (const int32 status = check_rate(layout, task, value.number))
            return status;
        task.requested_rate = value.number;
        task.rate = coerced_rate(value.number);
        return 0;
    case DAQmx_SampQuant_SampMode:
        if (const int32 status = check_mode(task, integer))
            return status;
        task.mode = integer;
        return 0;
    case DAQmx_SampClk_ActiveEdge:
        if (const int32 status = check_edge(task, integer))
            return status;
        task.clock_edge = integer;
        return 0;
    case DAQmx_SampClk_Src:
        // Routed, and so checked, at the commit or the start.
        task.clock_source = is_onboard_clock(value.text) ? std::string() : std::string(value.text);
        return 0;
    default:  // samples per channel
        // A buffer sized by the total is made anew when the total changes.
        if (!task.buffer_configured && value.wide != task.samps_per_chan)
            task.drop_written();
        task.samps_per_chan = value.wide;
        return 0;
    }
}

AttributeValue default_value(const Attribute &a)
{
    AttributeValue value;
    switch (a.id) {
    case DAQmx_SampClk_Rate: value.number = kDefaultRate; break;
    case DAQmx_SampQuant_SampMode: value.integer = DAQmx_Val_FiniteSamps; break;
    case DAQmx_SampClk_ActiveEdge: value.integer = DAQmx_Val_Rising; break;
    case DAQmx_SampClk_Src: value.text = ""; break;
    default: value.wide = kDefaultSampsPerChan; break;
    }
    return value;
}

}  // namespace daqmxsim
