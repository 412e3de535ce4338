#include "routes.h"

#include "error_text.h"
#include "text_util.h"

namespace daqmxsim {
namespace {

constexpr std::int32_t kNoSuchTerminal = -89120;

std::int32_t refuse_terminal(const Task &task, const char *property, const std::string &terminal)
{
    return fail(kNoSuchTerminal, task.name,
                std::string("Property: ") + property + "\nSource Terminal: " + terminal);
}

}  // namespace

std::vector<std::string> chassis_terminals(const Task &)
{
    // The one chassis of the simulator, a cDAQ-9181, has no trigger terminals.
    return {};
}

std::string find_terminal(const Task &task, std::string_view name)
{
    for (const std::string &terminal : chassis_terminals(task))
        if (same_name(terminal, name))
            return terminal;
    return {};
}

std::int32_t check_routes(const Task &task)
{
    if (task.timed && !task.clock_source.empty() && find_terminal(task, task.clock_source).empty())
        return refuse_terminal(task, "SampClk.Src", task.clock_source);
    return 0;
}

}  // namespace daqmxsim
