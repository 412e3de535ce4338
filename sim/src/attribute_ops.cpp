// The attribute functions' operations: find the object, check the
// attribute applies to it, then read or set state the simulator keeps.
#include "attributes.h"

#include "channel_names.h"
#include "driver_info.h"
#include "error_text.h"
#include "sample_clock.h"
#include "trace_format.h"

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
constexpr double kResolutionBits = 16;

struct Reading {
    std::int64_t integer = 0;
    std::uint64_t wide = 0;
    double number = 0;
    std::string text;
    bool operator==(const Reading &other) const
    {
        return integer == other.integer && wide == other.wide && number == other.number && text == other.text;
    }
};

Reading integer_reading(std::int64_t value)
{
    Reading r;
    r.integer = value;
    return r;
}

Reading wide_reading(std::uint64_t value)
{
    Reading r;
    r.wide = value;
    return r;
}

Reading number_reading(double value)
{
    Reading r;
    r.number = value;
    return r;
}

Reading text_reading(std::string value)
{
    Reading r;
    r.text = std::move(value);
    return r;
}

std::string id_text(std::int32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(id));
    return text;
}

std::string property_line(const Attribute &a) { return std::string("Property: ") + a.property; }

int32 not_applicable(const Attribute &a, const std::string &task_name)
{
    return fail(kNotApplicable, task_name, property_line(a));
}

bool is_running(const Task &task) { return task.state != RunState::Idle; }

// The module's analog-output channels as the driver lists them.
std::string module_channels()
{
    std::string list;
    for (int output = 0; output < chassis::kOutputs; ++output)
        list += (output ? ", " : "") + chassis::channel_name(output);
    return list;
}

int32 read_system(const Attribute &a, Reading &r)
{
    switch (a.id) {
    case DAQmx_Sys_NIDAQMajorVersion: r = integer_reading(kMajorVersion); break;
    case DAQmx_Sys_NIDAQMinorVersion: r = integer_reading(kMinorVersion); break;
    case DAQmx_Sys_NIDAQUpdateVersion: r = integer_reading(kUpdateVersion); break;
    default: r = text_reading(std::string(chassis::name()) + ", " + chassis::module_name()); break;
    }
    return 0;
}

int32 read_device(const Attribute &a, const char *device, Reading &r)
{
    const bool module = !chassis::is_chassis(device);
    switch (a.id) {
    case DAQmx_Dev_ProductType: r = text_reading(product_of(device)); break;
    case DAQmx_Dev_AO_PhysicalChans: r = text_reading(module ? module_channels() : std::string()); break;
    case DAQmx_Dev_AI_PhysicalChans: r = text_reading(std::string()); break;
    default: r = integer_reading(1); break;  // is simulated
    }
    return 0;
}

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
    case DAQmx_AO_DAC_Rng_High: return number_reading(chassis::kMaxVolts);
    default: return number_reading(chassis::kMinVolts);  // DAC range low
    }
}

// One value over several channels, as long as they agree.
int32 read_channels(const Attribute &a, const Task &task, const char *list, Reading &r)
{
    const SelectedChannels selected = select_channels(task, list);
    if (selected.status != 0)
        return fail(selected.status, task.name, selected.details);
    if (selected.indexes.empty())
        return fail(-200478, task.name);
    r = read_one_channel(a, task.channels[selected.indexes.front()]);
    for (std::size_t index : selected.indexes)
        if (!(read_one_channel(a, task.channels[index]) == r))
            return fail(kValuesDiffer, task.name,
                        property_line(a) + "\nChannel Name: " + channel_name_of(task.channels[index]));
    return 0;
}

int32 read_timing(const Attribute &a, const Task &task, Reading &r)
{
    switch (a.id) {
    case DAQmx_SampTimingType: r = integer_reading(task.timed ? DAQmx_Val_SampClk : DAQmx_Val_OnDemand); return 0;
    case DAQmx_SampClk_MaxRate: r = number_reading(most_rate(task)); return 0;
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
    const std::uint64_t most = std::numeric_limits<uInt32>::max();
    r = integer_reading(static_cast<std::int64_t>(size < most ? size : most));
    return 0;
}

// A string into the caller's buffer: size 0 asks for the size needed, the
// terminator included; a buffer too small gets what fits, terminated.
int32 store_text(const std::string &text, char *buffer, uInt32 size, const std::string &task_name)
{
    if (size == 0)
        return static_cast<int32>(text.size() + 1);
    if (!buffer)
        return fail(kNullPointer, task_name);
    const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    if (n < text.size())
        return fail(kBufferTooSmall, task_name,
                    "Buffer Size: " + std::to_string(size) + "\nRequired Size: " + std::to_string(text.size() + 1));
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
    case AttributeType::String: break;
    }
}

void clear_value(const Attribute &a, void *value, uInt32 size)
{
    if (!value)
        return;
    if (a.type == AttributeType::String) {
        if (size > 0)
            *static_cast<char *>(value) = '\0';
        return;
    }
    store(a, Reading{}, value);
}

// What an attribute call is about: the task (for every object but the
// system and the devices) and the attribute, when it is modelled and
// belongs to the target's object; or the status that says why not.
struct Found {
    int32 status = 0;
    std::shared_ptr<Task> task;
    std::string task_name;
    const Attribute *attribute = nullptr;
};

Found find_object(Sim &s, const AttributeTarget &target)
{
    Found found;
    if (target.object == AttributeObject::Device) {
        if (!target.name)
            found.status = fail(kNullPointer);
        else if (!product_of(target.name))
            found.status = fail(-200220, {}, std::string("Device Specified: ") + target.name);
    } else if (target.object != AttributeObject::System) {
        found.task = s.tasks.find(target.task);
        if (!found.task)
            found.status = invalid_task();
        else
            found.task_name = found.task->name;
    }
    return found;
}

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

int32 refuse_value(const Attribute &a, const Task &task, const std::string &requested, const std::string &limits,
                   std::size_t channel)
{
    return fail(kBadValue, task.name,
                property_line(a) + "\nRequested Value: " + requested + limits + "\nChannel Name: " +
                    channel_name_of(task.channels[channel]));
}

int32 set_channels(const Attribute &a, Task &task, const char *list, double value)
{
    const SelectedChannels selected = select_channels(task, list);
    if (selected.status != 0)
        return fail(selected.status, task.name, selected.details);
    if (selected.indexes.empty())
        return fail(-200478, task.name);
    if (is_running(task))
        return fail(kNotWhileRunning, task.name, property_line(a));
    const std::size_t first = selected.indexes.front();
    if (a.id == DAQmx_AO_DAC_Rng_High || a.id == DAQmx_AO_DAC_Rng_Low) {
        // The module has one range, +-10 V: that is all it can be set to.
        const double only = a.id == DAQmx_AO_DAC_Rng_High ? chassis::kMaxVolts : chassis::kMinVolts;
        if (value != only)
            return refuse_value(a, task, trace_double(value), "\nPossible Values: " + trace_double(only), first);
        return 0;
    }
    if (!(value >= chassis::kMinVolts && value <= chassis::kMaxVolts))
        return refuse_value(a, task, trace_double(value),
                            "\nMaximum Value: " + trace_double(chassis::kMaxVolts) +
                                "\nMinimum Value: " + trace_double(chassis::kMinVolts),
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

int32 op_get_attribute(Sim &s, const AttributeTarget &target, int32 id, void *value, uInt32 size)
{
    if (const Attribute *known = find_attribute(id))
        clear_value(*known, value, size);
    const Found found = find_target(s, target, id);
    if (found.status != 0)
        return found.status;
    const Attribute *a = found.attribute;
    if (a->type != AttributeType::String && !value)
        return fail(kNullPointer, found.task_name);
    Reading r;
    int32 status = 0;
    switch (a->object) {
    case AttributeObject::System: status = read_system(*a, r); break;
    case AttributeObject::Device: status = read_device(*a, target.name, r); break;
    case AttributeObject::Task: status = read_task(*a, *found.task, r); break;
    case AttributeObject::Channel: status = read_channels(*a, *found.task, target.name, r); break;
    case AttributeObject::Timing: status = read_timing(*a, *found.task, r); break;
    case AttributeObject::Write: status = read_write(s, *a, *found.task, r); break;
    case AttributeObject::Buffer: status = read_buffer(*found.task, r); break;
    }
    if (status != 0)
        return status;
    if (a->type == AttributeType::String)
        return store_text(r.text, static_cast<char *>(value), size, found.task_name);
    store(*a, r, value);
    return 0;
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
        return set_timing(task, *a, value);
    switch (a->id) {
    case DAQmx_Write_RegenMode:
        return op_set_regen_mode(s, task.handle(), static_cast<int32>(value.integer));
    case DAQmx_Buf_Output_BufSize:
        return op_configure_buffer(s, task.handle(), static_cast<uInt32>(value.integer));
    default:
        return set_channels(*a, task, target.name, value.number);
    }
}

int32 op_reset_attribute(Sim &s, const AttributeTarget &target, int32 id)
{
    // A reset sets the default, with a set's checks.
    const Attribute *a = find_attribute(id);
    return op_set_attribute(s, target, id, a ? default_value(*a) : AttributeValue{});
}

}  // namespace daqmxsim
