// The attribute functions' operations: find the object, check the
// attribute applies to it, then read or set state the simulator keeps.
#include "attributes.h"

#include "attribute_reading.h"
#include "channel_names.h"
#include "error_text.h"
#include "trace_format.h"
#include "triggers.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace daqmxsim {
namespace {

constexpr int32 kNotApplicable = -200452;
constexpr int32 kUnknownAttribute = -200197;
constexpr int32 kBufferTooSmall = -200228;
constexpr int32 kNullPointer = -200604;
constexpr int32 kBadValue = -200077;
constexpr int32 kNotWhileRunning = -200557;
constexpr int32 kValuesDiffer = -200657;
constexpr int32 kArrayTooSmall = -200234;

// Hexadecimal as in the header's definitions: 4726 gives "0x1276". The longest result, "0x" and
// eight digits with the terminator, takes 11 of the 16 bytes.
std::string id_text(std::int32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(id));
    return text;
}

// Every state other than Idle counts as running, so channel limits can be changed only in Idle.
bool is_running(const Task &task) { return task.state != RunState::Idle; }

int32 read_task(const Attribute &a, const Task &task, Reading &r)
{
    switch (a.id) {
    case DAQmx_Task_Name: r = text_reading(task.name); break;
    case DAQmx_Task_Channels: r = text_reading(channel_names(task)); break;
    default: r = integer_reading(static_cast<std::int64_t>(task.channels.size())); break;
    }
    return 0;
}

Reading read_one_channel(const Attribute &a, const Channel &channel)
{
    switch (a.id) {
    case DAQmx_ChanType: return integer_reading(DAQmx_Val_AO);
    case DAQmx_AO_Max: return number_reading(channel.max);
    case DAQmx_AO_Min: return number_reading(channel.min);
    case DAQmx_AO_Resolution: return number_reading(kResolutionBits);
    case DAQmx_AO_ResolutionUnits: return integer_reading(DAQmx_Val_Bits);
    case DAQmx_AO_DAC_Rng_High: return number_reading(kMaxVolts);
    case DAQmx_AO_OutputType: return integer_reading(DAQmx_Val_Voltage);
    case DAQmx_AO_TermCfg: return integer_reading(DAQmx_Val_RSE);
    case DAQmx_AO_VoltageUnits: return integer_reading(DAQmx_Val_Volts);
    case DAQmx_AO_DAC_Ref_Src: return integer_reading(DAQmx_Val_Internal);
    // The simulator's model: the DAC's reference is the range's top.
    case DAQmx_AO_DAC_Ref_Val: return number_reading(kMaxVolts);
    case DAQmx_ChanDescr: return text_reading(channel.description);
    default: return number_reading(kMinVolts);  // DAC range low
    }
}

// The task's channels that a channel argument names, at least one.
int32 find_channels(const Sim &s, const Task &task, const char *list, SelectedChannels &selected)
{
    selected = select_channels(s.layout, task, list);
    if (selected.status != 0)
        return fail(selected.status, task.name, selected.details);
    if (selected.indexes.empty())
        return fail(-200478, task.name);
    return 0;
}

// One value over several channels, as long as they agree.
int32 read_channels(const Sim &s, const Attribute &a, const Task &task, const char *list, Reading &r)
{
    SelectedChannels selected;
    if (const int32 status = find_channels(s, task, list, selected))
        return status;
    if (a.id == DAQmx_AO_IdleOutputBehavior)
        return not_applicable(a, task.name);
    if (a.id == DAQmx_PhysicalChanName) {
        // Of several channels, their list, as their physical names go.
        std::string names;
        for (std::size_t index : selected.indexes)
            names += (names.empty() ? "" : ", ") + task.channels[index].physical;
        r = text_reading(names);
        return 0;
    }
    r = read_one_channel(a, task.channels[selected.indexes.front()]);
    for (std::size_t index : selected.indexes)
        if (!(read_one_channel(a, task.channels[index]) == r))
            return fail(kValuesDiffer, task.name,
                        property_line(a) + "\nChannel Name: " + channel_name_of(task.channels[index]));
    return 0;
}

int32 read_timing(const Layout &layout, const Attribute &a, const Task &task, Reading &r)
{
    switch (a.id) {
    case DAQmx_SampTimingType: r = integer_reading(task.timed ? DAQmx_Val_SampClk : DAQmx_Val_OnDemand); return 0;
    case DAQmx_SampClk_MaxRate: r = number_reading(layout.max_rate(task.channels)); return 0;
    default: break;
    }
    // A software-timed task has no sample clock to tell of.
    if (!task.timed)
        return not_applicable(a, task.name);
    switch (a.id) {
    case DAQmx_SampClk_Rate: r = number_reading(task.rate); break;
    case DAQmx_SampQuant_SampMode: r = integer_reading(task.mode); break;
    case DAQmx_SampClk_Src: r = text_reading(task.clock_source.empty() ? "OnboardClock" : task.clock_source); break;
    case DAQmx_SampClk_ActiveEdge: r = integer_reading(task.clock_edge); break;
    default: r = wide_reading(task.samps_per_chan); break;
    }
    return 0;
}

int32 read_trigger(const Attribute &a, const Task &task, Reading &r)
{
    switch (a.id) {
    case DAQmx_StartTrig_Type: r = integer_reading(task.triggered ? DAQmx_Val_DigEdge : DAQmx_Val_None); break;
    case DAQmx_DigEdge_StartTrig_Src: r = text_reading(task.trigger_source); break;
    default: r = integer_reading(task.trigger_edge); break;
    }
    return 0;
}

// Space and total are worked out by other operations, which can fail. Their status is passed on,
// and op_get_attribute then stores nothing.
int32 read_write(Sim &s, const Attribute &a, const Task &task, Reading &r)
{
    switch (a.id) {
    case DAQmx_Write_RegenMode:
        r = integer_reading(task.regen ? DAQmx_Val_AllowRegen : DAQmx_Val_DoNotAllowRegen);
        return 0;
    case DAQmx_Write_NumChans: r = integer_reading(static_cast<std::int64_t>(task.channels.size())); return 0;
    case DAQmx_Write_CurrWritePos: r = wide_reading(task.fill); return 0;
    case DAQmx_Write_SpaceAvail: {
        uInt32 space = 0;
        const int32 status = op_space_available(s, task.handle(), &space);
        r = integer_reading(space);
        return status;
    }
    default: {
        uInt64 total = 0;
        const int32 status = op_total_generated(s, task.handle(), &total);
        r = wide_reading(total);
        return status;
    }
    }
}

int32 read_buffer(const Task &task, Reading &r)
{
    const std::uint64_t size = task.buffer_scans();
    // The attribute is 32 bits wide, so a larger buffer reads as the maximum instead of wrapping:
    // 5000000000 scans give 4294967295, not 705032704.
    const std::uint64_t most = std::numeric_limits<uInt32>::max();
    r = integer_reading(static_cast<std::int64_t>(size < most ? size : most));
    return 0;
}

// A string into the caller's buffer: size 0 asks for the size needed, the
// terminator included; a buffer too small gets what fits, terminated.
int32 store_text(const std::string &text, char *buffer, uInt32 size, const std::string &task_name)
{
    // Tested before the null check, so that a caller may ask for the size with a null buffer. The
    // result is a positive count, not an error: "abcd" gives 5. It also keeps size - 1 below from
    // wrapping around.
    if (size == 0)
        return static_cast<int32>(text.size() + 1);
    if (!buffer)
        return fail(kNullPointer, task_name);
    // One byte is kept for the terminator. With "abcd" and size 3, n is 2: the buffer gets "ab"
    // and its terminator, and the call fails with a required size of 5.
    const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    if (n < text.size())
        return fail(kBufferTooSmall, task_name,
                    "Buffer Size: " + std::to_string(size) + "\nRequired Size: " + std::to_string(text.size() + 1));
    return 0;
}

// An array into the caller's buffer of `size` elements: size 0 asks for the
// number of elements; a buffer too small gets what fits.
template <class Element, class Value>
int32 store_array(const std::vector<Value> &values, void *buffer, uInt32 size, const std::string &task_name,
                  uInt32 *stored)
{
    if (size == 0)
        return static_cast<int32>(values.size());
    if (!buffer)
        return fail(kNullPointer, task_name);
    const std::size_t n = values.size() < size ? values.size() : size;
    for (std::size_t i = 0; i < n; ++i)
        static_cast<Element *>(buffer)[i] = static_cast<Element>(values[i]);
    if (stored)
        *stored = static_cast<uInt32>(n);
    if (n < values.size())
        return fail(kArrayTooSmall, task_name,
                    "Buffer Size: " + std::to_string(size) + "\nRequired Size: " + std::to_string(values.size()));
    return 0;
}

void store(const Attribute &a, const Reading &r, void *value)
{
    switch (a.type) {
    case AttributeType::Int32: *static_cast<int32 *>(value) = static_cast<int32>(r.integer); break;
    case AttributeType::UInt32:
    case AttributeType::Bool32: *static_cast<uInt32 *>(value) = static_cast<uInt32>(r.integer); break;
    case AttributeType::UInt64: *static_cast<uInt64 *>(value) = r.wide; break;
    case AttributeType::Float64: *static_cast<float64 *>(value) = r.number; break;
    case AttributeType::String:
    case AttributeType::Int32Array:
    case AttributeType::Float64Array: break;
    }
}

// A refused get leaves a scalar 0 and a string empty; an array as it was.
void clear_value(const Attribute &a, void *value, uInt32 size)
{
    if (!value)
        return;
    if (a.type == AttributeType::String) {
        // With size 0 the caller only asks for the length, and the buffer may have no room for
        // even a terminator.
        if (size > 0)
            *static_cast<char *>(value) = '\0';
        return;
    }
    store(a, Reading{}, value);
}

// What an attribute call is about: the device, or the task (for every
// object but the system, the devices and the physical channels), and the
// attribute, when it is modelled and belongs to the target's object; or
// the status that says why not.
struct Found {
    int32 status = 0;
    const Device *device = nullptr;
    std::shared_ptr<Task> task;
    std::string task_name;
    const Attribute *attribute = nullptr;
};

// One physical channel of the devices; a list of several names none.
int32 find_physical_channel(const Sim &s, const char *name)
{
    if (!name)
        return fail(kNullPointer);
    const ResolvedChannels resolved = s.layout.resolve_channels(name);
    if (resolved.status != 0)
        return fail(resolved.status, {}, resolved.details);
    if (resolved.outputs.size() != 1)
        return fail(-200170, {}, std::string("Physical Channel Name: ") + name);
    return 0;
}

Found find_object(Sim &s, const AttributeTarget &target)
{
    Found found;
    if (target.object == AttributeObject::Device) {
        found.status = find_device(s, target.name, found.device);
    } else if (target.object == AttributeObject::PhysicalChannel) {
        found.status = find_physical_channel(s, target.name);
    } else if (target.object != AttributeObject::System) {
        found.task = s.tasks.find(target.task);
        if (!found.task)
            found.status = invalid_task();
        else
            found.task_name = found.task->name;
    }
    return found;
}

// An invalid task or device is reported before a bad attribute. A known id asked of the wrong
// object, such as the sample clock rate through DAQmxGetTaskAttribute, is not applicable rather
// than unknown.
Found find_target(Sim &s, const AttributeTarget &target, int32 id)
{
    Found found = find_object(s, target);
    if (found.status != 0)
        return found;
    const Attribute *a = find_attribute(id);
    if (!a)
        found.status = fail(kUnknownAttribute, found.task_name, "Property ID: " + id_text(id));
    else if (a->object != target.object)
        found.status = not_applicable(*a, found.task_name);
    else
        found.attribute = a;
    return found;
}

// channel is an index into task.channels, not an output number. limits must begin with a line
// break, since it is appended straight after the requested value.
int32 refuse_value(const Attribute &a, const Task &task, const std::string &requested, const std::string &limits,
                   std::size_t channel)
{
    return fail(kBadValue, task.name,
                property_line(a) + "\nRequested Value: " + requested + limits + "\nChannel Name: " +
                    channel_name_of(task.channels[channel]));
}

int32 set_channels(const Sim &s, const Attribute &a, Task &task, const char *list, const AttributeValue &given)
{
    SelectedChannels selected;
    if (const int32 status = find_channels(s, task, list, selected))
        return status;
    if (a.id == DAQmx_AO_IdleOutputBehavior)
        return not_applicable(a, task.name);
    if (is_running(task))
        return fail(kNotWhileRunning, task.name, property_line(a));
    if (a.id == DAQmx_ChanDescr) {
        if (!given.text)
            return fail(kNullPointer, task.name);
        for (std::size_t index : selected.indexes)
            task.channels[index].description = given.text;
        return 0;
    }
    const double value = given.number;
    const std::size_t first = selected.indexes.front();
    if (a.id == DAQmx_AO_DAC_Rng_High || a.id == DAQmx_AO_DAC_Rng_Low) {
        // The modules have one range, +-10 V: that is all it can be set to.
        const double only = a.id == DAQmx_AO_DAC_Rng_High ? kMaxVolts : kMinVolts;
        if (value != only)
            return refuse_value(a, task, trace_double(value), "\nPossible Values: " + trace_double(only), first);
        return 0;
    }
    if (!(value >= kMinVolts && value <= kMaxVolts))
        return refuse_value(a, task, trace_double(value),
                            "\nMaximum Value: " + trace_double(kMaxVolts) + "\nMinimum Value: " +
                                trace_double(kMinVolts),
                            first);
    const bool max = a.id == DAQmx_AO_Max;
    for (std::size_t index : selected.indexes) {
        const Channel &c = task.channels[index];
        const double min_after = max ? c.min : value;
        const double max_after = max ? value : c.max;
        if (!(min_after < max_after))
            return fail(-200082, task.name,
                        "Minimum Value: " + trace_double(min_after) + "\nMaximum Value: " +
                            trace_double(max_after) + "\nChannel Name: " + channel_name_of(c));
    }
    for (std::size_t index : selected.indexes)
        (max ? task.channels[index].max : task.channels[index].min) = value;
    return 0;
}

}  // namespace

int32 not_applicable(const Attribute &a, const std::string &task_name, const std::string &details)
{
    return fail(kNotApplicable, task_name, property_line(a) + (details.empty() ? "" : "\n" + details));
}

int32 op_get_attribute(Sim &s, const AttributeTarget &target, int32 id, void *value, uInt32 size, uInt32 *stored)
{
    if (stored)
        *stored = 0;
    if (const Attribute *known = find_attribute(id))
        clear_value(*known, value, size);
    const Found found = find_target(s, target, id);
    if (found.status != 0)
        return found.status;
    const Attribute *a = found.attribute;
    if (!takes_size(a->type) && !value)
        return fail(kNullPointer, found.task_name);
    Reading r;
    int32 status = 0;
    switch (a->object) {
    case AttributeObject::System: status = read_system(s, *a, r); break;
    case AttributeObject::Device: status = read_device(s, *a, *found.device, r); break;
    case AttributeObject::PhysicalChannel: status = read_physical_channel(*a, r); break;
    case AttributeObject::Task: status = read_task(*a, *found.task, r); break;
    case AttributeObject::Channel: status = read_channels(s, *a, *found.task, target.name, r); break;
    case AttributeObject::Timing: status = read_timing(s.layout, *a, *found.task, r); break;
    case AttributeObject::Trigger: status = read_trigger(*a, *found.task, r); break;
    case AttributeObject::Write: status = read_write(s, *a, *found.task, r); break;
    case AttributeObject::Buffer: status = read_buffer(*found.task, r); break;
    }
    if (status != 0)
        return status;
    switch (a->type) {
    case AttributeType::String: return store_text(r.text, static_cast<char *>(value), size, found.task_name);
    case AttributeType::Int32Array: return store_array<int32>(r.integers, value, size, found.task_name, stored);
    case AttributeType::Float64Array:
        return store_array<float64>(r.numbers, value, size, found.task_name, stored);
    default: store(*a, r, value); return 0;
    }
}

int32 op_set_attribute(Sim &s, const AttributeTarget &target, int32 id, const AttributeValue &value)
{
    const Found found = find_target(s, target, id);
    if (found.status != 0)
        return found.status;
    const Attribute *a = found.attribute;
    if (!a->settable)
        return not_applicable(*a, found.task_name);
    Task &task = *found.task;
    if (a->object == AttributeObject::Timing)
        return set_timing(s.layout, task, *a, value);
    if (a->object == AttributeObject::Trigger)
        return set_trigger(task, *a, value);
    switch (a->id) {
    case DAQmx_Write_RegenMode:
        return op_set_regen_mode(s, task.handle(), static_cast<int32>(value.integer));
    case DAQmx_Buf_Output_BufSize:
        return op_configure_buffer(s, task.handle(), static_cast<uInt32>(value.integer));
    default:
        return set_channels(s, *a, task, target.name, value);
    }
}

int32 op_reset_attribute(Sim &s, const AttributeTarget &target, int32 id)
{
    // A reset sets the default, with a set's checks.
    const Attribute *a = find_attribute(id);
    const AttributeValue value = !a ? AttributeValue{} : a->object == AttributeObject::Trigger ? trigger_default(*a)
                                                                                               : default_value(*a);
    return op_set_attribute(s, target, id, value);
}

}  // namespace daqmxsim
