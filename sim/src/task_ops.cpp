/*
 * Carries out the calls that create, configure and clear a task. Apart from creation, each
 * operation turns the handle into a shared task through the registry and fails if it finds none.
 * Those that configure also require an idle task and finish their checks before changing a field,
 * so a refused call leaves the earlier configuration whole. A change of channels, clock or buffer
 * discards the scans already written, so writes have to come after it.
 */
#include "channel_names.h"
#include "error_text.h"
#include "ops.h"
#include "sample_clock.h"
#include "task_lifecycle.h"
#include "task_rules.h"
#include "text_util.h"
#include "trace_format.h"

#include <algorithm>

namespace daqmxsim {
namespace {

constexpr int32 kNullPointer = -200604;
constexpr int32 kBadValue = -200077;

int32 bad_value(const Task &task, const char *property, const std::string &requested)
{
    return fail(kBadValue, task.name, std::string("Property: ") + property + "\nRequested Value: " + requested);
}

std::string range_lines(const std::string &channel)
{
    return "\nMaximum Value: " + trace_double(kMaxVolts) + "\nMinimum Value: " + trace_double(kMinVolts) +
           "\nChannel Name: " + channel;
}

}  // namespace

int32 invalid_task() { return fail(-200088); }

// Callers reach this for any state but Idle, so a finite generation that has ended still blocks
// configuration until the task is stopped.
int32 refuse_while_running(const Task &task) { return fail(-200479, task.name); }

int32 op_create_task(Sim &s, const char *name, TaskHandle *handle)
{
    // Tested before anything is created, because a task whose handle could not be handed back
    // would stay in the registry with its name taken.
    if (!handle)
        return fail(kNullPointer);
    // A task without a name (NULL or "") gets one of its own.
    std::string task_name = name && *name ? std::string(name) : s.tasks.unnamed_name();
    if (s.tasks.name_taken(task_name))
        return fail(-200089, task_name);
    *handle = s.tasks.create(std::move(task_name))->handle();
    return 0;
}

// The name to assign and the custom scale are optional: NULL is "", no name
// and no scale. A name given is what the attribute functions know the
// channel by; the scale changes nothing in a simulation.
int32 op_create_channels(Sim &s, TaskHandle handle, const char *list, const char *names, float64 min, float64 max,
                         int32 units)
{
    const auto task = s.tasks.find(handle);
    if (!task)
        return invalid_task();
    if (!list)
        return fail(kNullPointer, task->name);
    if (task->state != RunState::Idle)
        return refuse_while_running(*task);
    if (units != DAQmx_Val_Volts)
        return bad_value(*task, "AO.VoltageUnits", std::to_string(units));
    const ResolvedChannels resolved = s.layout.resolve_channels(list);
    if (resolved.status != 0)
        return fail(resolved.status, task->name, resolved.details);
    if (const int32 status = check_one_chassis(s.layout, *task, resolved.outputs))
        return status;
    // Starts with the outputs the task already has and grows with each one accepted, so one search
    // finds repeats of both kinds. With output 3 in the task, a list resolving to 4, 4 fails at
    // the second 4, and one resolving to 3 fails at once.
    std::vector<std::size_t> outputs;
    for (const Channel &channel : task->channels)
        outputs.push_back(channel.output);
    for (std::size_t output : resolved.outputs) {
        if (std::find(outputs.begin(), outputs.end(), output) != outputs.end())
            return fail(-200489, task->name, "Channel Name: " + s.layout.channel_name(output));
        outputs.push_back(output);
    }
    const AssignedNames assigned = assign_names(names, resolved.outputs.size());
    if (assigned.status != 0)
        return fail(assigned.status, task->name, assigned.details);
    // Names get the same treatment as outputs, but are compared without regard to case: "Left" and
    // "left" clash, whether both are new or one is already in the task.
    std::vector<std::string> taken;
    for (const Channel &channel : task->channels)
        taken.push_back(channel_name_of(channel));
    // The new channels are built aside, so that a clash or a bad range found further down leaves
    // the task's own list untouched.
    std::vector<Channel> added;
    for (std::size_t i = 0; i < resolved.outputs.size(); ++i) {
        const std::size_t output = resolved.outputs[i];
        added.push_back({output, min, max, assigned.names[i], s.layout.channel_name(output), {}});
        const std::string name = channel_name_of(added.back());
        for (const std::string &other : taken)
            if (same_name(other, name))
                return fail(-200489, task->name, "Channel Name: " + name);
        taken.push_back(name);
    }
    const std::string &first = added.front().physical;
    // The limits are shared by all the added channels, so one pass is enough and the error names
    // the first. The negated test also refuses NaN, for which both comparisons are false.
    for (const auto &[property, value] : {std::pair{"AO.Min", min}, std::pair{"AO.Max", max}})
        if (!(value >= kMinVolts && value <= kMaxVolts))
            return fail(kBadValue, task->name,
                        std::string("Property: ") + property + "\nRequested Value: " + trace_double(value) +
                            range_lines(first));
    // Equal limits are refused as well: min 1 and max 1 fail here though each is within range.
    if (!(min < max))
        return fail(-200082, task->name,
                    "Minimum Value: " + trace_double(min) + "\nMaximum Value: " + trace_double(max) +
                        "\nChannel Name: " + first);
    task->channels.insert(task->channels.end(), added.begin(), added.end());
    task->drop_written();  // scans of the old width mean nothing now
    return 0;
}

int32 op_configure_clock(Sim &s, TaskHandle handle, const char *source, float64 rate, int32 edge, int32 mode,
                         uInt64 samps_per_chan)
{
    const auto task = s.tasks.find(handle);
    if (!task)
        return invalid_task();
    if (task->state != RunState::Idle)
        return refuse_while_running(*task);
    // Any source is taken here; one the chassis has not got is refused at
    // the commit or the start, as the driver routes it only then.
    if (const int32 status = check_rate(s.layout, *task, rate))
        return status;
    if (const int32 status = check_edge(*task, edge))
        return status;
    if (const int32 status = check_mode(*task, mode))
        return status;
    task->timed = true;
    // The rate as asked is kept beside the coerced one, because a start checks it against the
    // modules again.
    task->requested_rate = rate;
    task->rate = coerced_rate(rate);
    task->clock_source = is_onboard_clock(source) ? std::string() : std::string(source);
    task->clock_edge = edge;
    task->mode = mode;
    // This also sets the buffer's length for as long as no explicit size is configured; see
    // buffer_scans().
    task->samps_per_chan = samps_per_chan;
    task->drop_written();
    return 0;
}

int32 op_configure_buffer(Sim &s, TaskHandle handle, uInt32 samps_per_chan)
{
    const auto task = s.tasks.find(handle);
    if (!task)
        return invalid_task();
    if (task->state != RunState::Idle)
        return refuse_while_running(*task);
    // The flag tells a configured size of 0 from none at all: after a clock set for 1000 scans,
    // buffer_scans() gives 0 with the flag set and 1000 without it.
    task->buffer_configured = true;
    task->buffer_size = samps_per_chan;
    task->drop_written();
    return 0;
}

int32 op_register_done(Sim &s, TaskHandle handle, uInt32 options, DAQmxDoneEventCallbackPtr callback, void *data)
{
    const auto task = s.tasks.find(handle);
    if (!task)
        return invalid_task();
    if (options != 0)
        return fail(kBadValue, task->name, "Parameter: options\nRequested Value: " + std::to_string(options));
    if (task->state != RunState::Idle)
        return fail(-200960, task->name);
    // A registered callback can't be replaced directly: it must first be removed by passing null,
    // which is accepted even when none is registered.
    if (callback && task->done_callback)
        return fail(-200950, task->name);
    task->done_callback = callback;
    task->done_data = callback ? data : nullptr;
    return 0;
}

int32 op_clear(Sim &s, Held &held, TaskHandle handle)
{
    const auto task = s.tasks.find(handle);
    if (!task)
        return invalid_task();
    // The registry drops its reference here, but the local shared pointer keeps the task alive, so
    // its serial can still be read below. Retiring comes first because it cancels the generation
    // whose thread is then waited for.
    retire_task(s, *task);
    // Its generation's thread winds down before the clear returns.
    s.threads.settle(held, s.changed, task->serial);
    return 0;
}

}  // namespace daqmxsim
