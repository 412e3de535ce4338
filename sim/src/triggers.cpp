/*
 * Keeps the start trigger settings of a task and runs the wait of an armed generation. The setters
 * only store values in an idle task; arm() later resolves the source to a terminal and looks up
 * its scheduled edge. The generation's thread then sits in wait_while_armed() until fire_trigger()
 * clears its armed flag or it is cancelled. Both sides meet through the flags of the Generation
 * and the condition variable `changed`, so a change to those flags needs the lock held and a
 * notification after it.
 */
#include "triggers.h"

#include "error_text.h"
#include "routes.h"
#include "text_util.h"
#include "trace_format.h"

#include <chrono>

namespace daqmxsim {
namespace {

constexpr int32 kBadValue = -200077;

int32 refuse_value(const Task &task, const char *property, int32 value)
{
    return fail(kBadValue, task.name, std::string("Property: ") + property + "\nRequested Value: " +
                                          std::to_string(value));
}

bool valid_edge(int32 edge) { return edge == DAQmx_Val_Rising || edge == DAQmx_Val_Falling; }

}  // namespace

// The checks run in a fixed order that decides which error a caller with several mistakes gets:
// task, null source, running state, edge. Nothing is stored until all have passed, so a refused
// call leaves the earlier trigger in place.
int32 op_cfg_dig_edge_start_trig(Sim &s, TaskHandle handle, const char *source, int32 edge)
{
    const auto task = s.tasks.find(handle);
    if (!task)
        return invalid_task();
    if (!source)
        return fail(-200604, task->name);
    if (task->state != RunState::Idle)
        return refuse_while_running(*task);
    if (!valid_edge(edge))
        return refuse_value(*task, "DigEdge.StartTrig.Edge", edge);
    // Any source is taken here: the commit or the start routes it.
    task->triggered = true;
    task->trigger_source = source;
    task->trigger_edge = edge;
    return 0;
}

int32 op_disable_start_trig(Sim &s, TaskHandle handle)
{
    const auto task = s.tasks.find(handle);
    if (!task)
        return invalid_task();
    if (task->state != RunState::Idle)
        return refuse_while_running(*task);
    // The source and edge are kept, so setting the trigger type back to digital edge brings the
    // same trigger back.
    task->triggered = false;
    return 0;
}

int32 op_export_signal(Sim &s, TaskHandle handle, int32 signal, const char *terminal)
{
    const auto task = s.tasks.find(handle);
    if (!task)
        return invalid_task();
    if (signal != DAQmx_Val_SampleClock && signal != DAQmx_Val_StartTrigger)
        return fail(kBadValue, task->name, "Parameter: signalID\nRequested Value: " + std::to_string(signal));
    if (!terminal)
        return fail(-200604, task->name);
    // An empty result means that the name does not resolve to a terminal for this task.
    if (find_terminal(s.layout, *task, terminal).empty())
        return fail(-89121, task->name, std::string("Destination Terminal: ") + terminal);
    return 0;
}

// Attribute counterpart of the two functions above. Type, source and edge are set one by one and
// in any order, so a source may be stored while the trigger is still off.
int32 set_trigger(Task &task, const Attribute &a, const AttributeValue &value)
{
    if (task.state != RunState::Idle)
        return fail(-200557, task.name, std::string("Property: ") + a.property);
    const auto integer = static_cast<int32>(value.integer);
    switch (a.id) {
    case DAQmx_StartTrig_Type:
        if (integer != DAQmx_Val_DigEdge && integer != DAQmx_Val_None)
            return refuse_value(task, a.property, integer);
        task.triggered = integer == DAQmx_Val_DigEdge;
        return 0;
    case DAQmx_DigEdge_StartTrig_Src:
        task.trigger_source = value.text ? value.text : "";
        return 0;
    default:  // its edge
        if (!valid_edge(integer))
            return refuse_value(task, a.property, integer);
        task.trigger_edge = integer;
        return 0;
    }
}

AttributeValue trigger_default(const Attribute &a)
{
    AttributeValue value;
    switch (a.id) {
    case DAQmx_StartTrig_Type: value.integer = DAQmx_Val_None; break;
    case DAQmx_DigEdge_StartTrig_Src: value.text = ""; break;
    default: value.integer = DAQmx_Val_Rising; break;
    }
    return value;
}

// Expects the lock to be held, as fire_trigger reads the same fields. The resolved name is stored,
// not the task's own spelling, because fire_trigger compares it exactly.
void arm(Sim &s, const Task &task, Generation &g)
{
    g.armed = true;
    g.trigger_terminal = find_terminal(s.layout, task, task.trigger_source);
    const double delay = edge_delay(s.trigger_schedule, g.trigger_terminal);
    // No entry names the terminal, so edge_at is left alone; wait_while_armed takes
    // time_point::max() there as no scheduled edge.
    if (delay < 0)
        return;
    const double scale = s.settings.time_scale();
    // The delay counts from arming: 2 seconds at a time scale of 0.5 puts the edge 1 second from
    // now.
    g.edge_at = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(delay * scale));
}

bool fire_trigger(Sim &s, std::string_view terminal, Clock::time_point at)
{
    // Finds the layout's own spelling of the terminal, which the trace shows and the exact
    // comparison below needs.
    std::string name;
    for (const Device &device : s.layout.devices())
        if (device.is_chassis())
            for (const std::string &candidate : s.layout.terminals(device))
                if (same_name(candidate, terminal))
                    name = candidate;
    if (name.empty())
        return false;
    // Traced before the search for armed generations, so an edge that starts nothing still shows.
    if (s.trace.enabled())
        s.write_trace("trigger(" + name + ")");
    for (const auto &entry : s.tasks.all()) {
        Generation *g = entry.second->generation.get();
        // Cancelled generations are passed over, so that a stop which came first is not turned
        // into a start.
        if (g && g->armed && !g->cancelled && g->trigger_terminal == name) {
            g->armed = false;
            g->start = at;
        }
    }
    // Wakes every waiter on `changed`; each tests its own condition again and those not concerned
    // go back to waiting.
    s.changed.notify_all();
    return true;
}

void wait_while_armed(Sim &s, Held &held, Generation &g)
{
    // Checked under the lock before the first wait and after each wake, so an edge that came
    // before the wait is not missed. A cancelled generation may still be armed on return, so the
    // caller has to look at `cancelled` too.
    const auto over = [&g] { return !g.armed || g.cancelled; };
    if (g.edge_at == Clock::time_point::max()) {
        s.changed.wait(held, over);
        return;
    }
    // False means that the time ran out with the generation still armed. The wait has taken the
    // lock again by then, as fire_trigger needs. It is given edge_at and not the present time, so
    // a late wake does not shift the start. The edge also starts other generations armed on the
    // same terminal.
    if (!s.changed.wait_until(held, g.edge_at, over))
        fire_trigger(s, g.trigger_terminal, g.edge_at);
}

bool install_trigger_schedule(Sim &s, const char *schedule, const char *source)
{
    TriggerScheduleParse parsed = parse_trigger_schedule(schedule ? schedule : "");
    if (!parsed.ok) {
        // A schedule that does not parse also removes the one before it, so no edges come from old
        // settings while the problem stands.
        s.trigger_schedule.clear();
        s.settings.set_problem(Setting::Triggers, std::string("Simulated driver: the trigger \"") + parsed.bad_entry +
                                                      "\" from " + source + " cannot be used: " + parsed.reason + ".");
        return false;
    }
    s.trigger_schedule = std::move(parsed.entries);
    s.settings.clear_problem(Setting::Triggers);
    return true;
}

}  // namespace daqmxsim
