/*
 * Checks a task against the chassis layout and against the other started tasks. The checks change
 * nothing: each returns 0 or the failure's status at the first conflict it meets. The resource
 * check relies on the chassis check having kept a task's channels together, since it looks only at
 * each task's first channel to find its chassis.
 */
#include "task_rules.h"

#include "error_text.h"
#include "trace_format.h"

namespace daqmxsim {
namespace {

constexpr int32 kMultipleDevices = -200558;
constexpr int32 kReserved = -50103;

bool shares_a_module(const Layout &layout, const Task &a, const Task &b)
{
    for (const Channel &x : a.channels)
        for (const Channel &y : b.channels)
            if (layout.module_of(x).index == layout.module_of(y).index)
                return true;
    return false;
}

bool same_chassis(const Layout &layout, const Task &a, const Task &b)
{
    // The emptiness tests must come first, as front() on an empty vector is undefined; a task
    // without channels shares no chassis.
    return !a.channels.empty() && !b.channels.empty() &&
           layout.chassis_of(a.channels.front()).index == layout.chassis_of(b.channels.front()).index;
}

}  // namespace

int32 check_one_chassis(const Layout &layout, const Task &task, const std::vector<std::size_t> &outputs)
{
    if (outputs.empty())
        return 0;
    // An empty task has no chassis yet, so the first new output sets the one the rest must match.
    const Device &chassis = layout.chassis_of(task.channels.empty() ? layout.module_of_output(outputs.front())
                                                                    : layout.module_of(task.channels.front()));
    for (std::size_t output : outputs) {
        const Device &other = layout.chassis_of(layout.module_of_output(output));
        if (other.index != chassis.index)
            return fail(kMultipleDevices, task.name,
                        "Physical Channel Name: " + layout.channel_name(output) + "\nChassis: " + other.name +
                            "\nChassis of the Task: " + chassis.name);
    }
    return 0;
}

int32 check_rate(const Layout &layout, const Task &task, double rate)
{
    const double most = layout.max_rate(task.channels);
    // Written as a negation so that NaN is refused here; it would pass the upper test below.
    if (!(rate >= kMinRate))
        return fail(-200077, task.name,
                    "Property: SampClk.Rate\nRequested Value: " + trace_double(rate) +
                        "\nMaximum Value: " + trace_double(most) + "\nMinimum Value: " + trace_double(kMinRate));
    if (rate > most)
        return fail(-200332, task.name,
                    "Property: SampClk.Rate\nRequested Value: " + trace_double(rate) +
                        "\nMaximum Value: " + trace_double(most));
    return 0;
}

int32 check_resources(const Sim &s, const Task &task)
{
    for (const auto &entry : s.tasks.all()) {
        const Task &other = *entry.second;
        // Done counts as started, so an ended generation keeps its modules until its task is
        // stopped.
        if (&other == &task || other.state == RunState::Idle)
            continue;
        // Two timed tasks on modules 1 and 2 of one chassis conflict; if either is software-timed,
        // both may run.
        if (shares_a_module(s.layout, task, other) || (task.timed && other.timed && same_chassis(s.layout, task, other)))
            return fail(kReserved, task.name);
    }
    return 0;
}

}  // namespace daqmxsim
