/*
 * Checks a task's clock and trigger sources against the terminals the layout lists for its
 * chassis. check_routes looks up each source with find_terminal, whose empty result becomes the
 * error from refuse_terminal.
 */
#include "routes.h"

#include "error_text.h"
#include "text_util.h"

namespace daqmxsim {

std::string find_terminal(const Layout &layout, const Task &task, std::string_view name)
{
    if (task.channels.empty())
        return {};
    // The first channel alone decides which chassis is searched.
    for (const std::string &terminal : layout.terminals(layout.chassis_of(task.channels.front())))
        if (same_name(terminal, name))
            return terminal;
    return {};
}

std::int32_t refuse_terminal(const Task &task, const char *property, const std::string &terminal)
{
    return fail(-89120, task.name, std::string("Property: ") + property + "\nSource Terminal: " + terminal);
}

std::int32_t check_routes(const Layout &layout, const Task &task)
{
    // An empty clock source names no terminal and passes. The clock is checked before the trigger,
    // so its error is reported when both are missing.
    if (task.timed && !task.clock_source.empty() && find_terminal(layout, task, task.clock_source).empty())
        return refuse_terminal(task, "SampClk.Src", task.clock_source);
    if (!task.triggered)
        return 0;
    // A start trigger starts a sample clock: a software-timed task has none.
    if (!task.timed)
        return fail(-200452, task.name, "Property: StartTrig.Type");
    if (find_terminal(layout, task, task.trigger_source).empty())
        return refuse_terminal(task, "DigEdge.StartTrig.Src", task.trigger_source);
    return 0;
}

}  // namespace daqmxsim
