// The generic attribute functions, as the driver vendor's Python package
// calls them. The variadic argument is read only for the attribute types
// that take one: a string's or an array's buffer size on a get, the value
// on a set.
#include "attributes.h"
#include "driver_call.h"

#include <cstdarg>

using namespace daqmxsim;

namespace {

uInt32 size_argument(int32 id, va_list args)
{
    const Attribute *a = find_attribute(id);
    return a && takes_size(a->type) ? va_arg(args, uInt32) : 0;
}

AttributeValue value_argument(int32 id, va_list args)
{
    AttributeValue value;
    const Attribute *a = find_attribute(id);
    if (!a)
        return value;
    switch (a->type) {
    case AttributeType::Int32: value.integer = va_arg(args, int32); break;
    case AttributeType::UInt32:
    case AttributeType::Bool32: value.integer = va_arg(args, uInt32); break;
    case AttributeType::UInt64: value.wide = va_arg(args, uInt64); break;
    case AttributeType::Float64: value.number = va_arg(args, double); break;
    case AttributeType::String: value.text = va_arg(args, const char *); break;
    case AttributeType::Int32Array:
    case AttributeType::Float64Array: break;  // no array attribute can be set
    }
    return value;
}

// `stored`: the elements of an array that the call stored.
void trace_got(TraceLine &line, int32 id, const void *value, uInt32 size, uInt32 stored)
{
    line.hex_integer(static_cast<uInt32>(id));
    const Attribute *a = find_attribute(id);
    if (!a)
        return void(line.pointer(value));
    switch (a->type) {
    case AttributeType::Int32: line.out_integer(static_cast<const int32 *>(value)); break;
    case AttributeType::UInt32:
    case AttributeType::Bool32: line.out_unsigned(static_cast<const uInt32 *>(value)); break;
    case AttributeType::UInt64: line.out_unsigned(static_cast<const uInt64 *>(value)); break;
    case AttributeType::Float64: line.out_number(static_cast<const float64 *>(value)); break;
    case AttributeType::String:
        line.stored_text(static_cast<const char *>(value), size).unsigned_integer(size);
        break;
    case AttributeType::Int32Array:
        line.integers(static_cast<const int32 *>(value), stored).unsigned_integer(size);
        break;
    case AttributeType::Float64Array:
        line.samples(static_cast<const float64 *>(value), stored).unsigned_integer(size);
        break;
    }
}

void trace_set(TraceLine &line, int32 id, const AttributeValue &value)
{
    line.hex_integer(static_cast<uInt32>(id));
    const Attribute *a = find_attribute(id);
    if (!a)
        return;  // its value's type is unknown, so it was not read
    switch (a->type) {
    case AttributeType::Int32:
    case AttributeType::UInt32:
    case AttributeType::Bool32: line.integer(value.integer); break;
    case AttributeType::UInt64: line.unsigned_integer(value.wide); break;
    case AttributeType::Float64: line.number(value.number); break;
    case AttributeType::String: line.text(value.text); break;
    case AttributeType::Int32Array:
    case AttributeType::Float64Array: break;
    }
}

int32 get_task_object(Fn fn, AttributeObject object, TaskHandle task, int32 id, void *value, uInt32 size)
{
    uInt32 stored = 0;
    return driver_call(
        {fn, task}, [&](Sim &s, Held &) { return op_get_attribute(s, {object, task}, id, value, size, &stored); },
        [&](TraceLine &line, Sim &) {
            line.handle(task);
            trace_got(line, id, value, size, stored);
        });
}

// The system's, a device's or a physical channel's: no task.
int32 get_hardware_object(Fn fn, AttributeObject object, const char *name, int32 id, void *value, uInt32 size)
{
    uInt32 stored = 0;
    return driver_call(
        {fn}, [&](Sim &s, Held &) { return op_get_attribute(s, {object, nullptr, name}, id, value, size, &stored); },
        [&](TraceLine &line, Sim &) {
            if (object != AttributeObject::System)
                line.text(name);
            trace_got(line, id, value, size, stored);
        });
}

// The same for sets on Write and Buffer. Setting a channel attribute needs the channel name as
// well, so DAQmxSetChanAttribute makes its own driver_call.
int32 set_task_object(Fn fn, AttributeObject object, TaskHandle task, int32 id, const AttributeValue &value)
{
    return driver_call(
        {fn, task}, [&](Sim &s, Held &) { return op_set_attribute(s, {object, task}, id, value); },
        [&](TraceLine &line, Sim &) {
            line.handle(task);
            trace_set(line, id, value);
        });
}

}  // namespace

// Each reads its variadic argument, then hands over to the operation.
#define DAQMXSIM_SIZE_ARGUMENT(after, id)                                     \
    va_list args;                                                             \
    va_start(args, after);                                                    \
    const uInt32 size = size_argument(id, args);                              \
    va_end(args)
// In both macros, after must be the last named parameter before the ellipsis, as va_start
// requires: value for a get, the attribute itself for a set. Once the helper has used va_arg, args
// may only be passed to va_end. The macros declare locals, so each can stand once in a function.
#define DAQMXSIM_VALUE_ARGUMENT(after, id)                                    \
    va_list args;                                                             \
    va_start(args, after);                                                    \
    const AttributeValue given = value_argument(id, args);                    \
    va_end(args)

extern "C" {

DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxGetSystemInfoAttribute(int32 attribute, void *value, ...)
{
    DAQMXSIM_SIZE_ARGUMENT(value, attribute);
    return get_hardware_object(Fn::DAQmxGetSystemInfoAttribute, AttributeObject::System, nullptr, attribute, value,
                               size);
}

DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxGetDeviceAttribute(const char device[], int32 attribute, void *value, ...)
{
    DAQMXSIM_SIZE_ARGUMENT(value, attribute);
    return get_hardware_object(Fn::DAQmxGetDeviceAttribute, AttributeObject::Device, device, attribute, value, size);
}

DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxGetPhysicalChanAttribute(const char physicalChannel[], int32 attribute,
                                                                     void *value, ...)
{
    DAQMXSIM_SIZE_ARGUMENT(value, attribute);
    return get_hardware_object(Fn::DAQmxGetPhysicalChanAttribute, AttributeObject::PhysicalChannel,
                               physicalChannel, attribute, value, size);
}

DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxGetTaskAttribute(TaskHandle taskHandle, int32 attribute, void *value, ...)
{
    DAQMXSIM_SIZE_ARGUMENT(value, attribute);
    return get_task_object(Fn::DAQmxGetTaskAttribute, AttributeObject::Task, taskHandle, attribute, value, size);
}

DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxGetChanAttribute(TaskHandle taskHandle, const char channel[],
                                                             int32 attribute, void *value, ...)
{
    DAQMXSIM_SIZE_ARGUMENT(value, attribute);
    uInt32 stored = 0;
    return driver_call(
        {Fn::DAQmxGetChanAttribute, taskHandle},
        [&](Sim &s, Held &) {
            return op_get_attribute(s, {AttributeObject::Channel, taskHandle, channel}, attribute, value, size,
                                    &stored);
        },
        [&](TraceLine &line, Sim &) {
            line.handle(taskHandle).text(channel);
            trace_got(line, attribute, value, size, stored);
        });
}

DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxSetChanAttribute(TaskHandle taskHandle, const char channel[],
                                                             int32 attribute, ...)
{
    // The attribute is the last named parameter as well as the id to look up, hence the same name
    // twice.
    DAQMXSIM_VALUE_ARGUMENT(attribute, attribute);
    return driver_call(
        {Fn::DAQmxSetChanAttribute, taskHandle},
        [&](Sim &s, Held &) {
            // given holds a default value when the id is unknown; op_set_attribute fails on the id
            // before it looks at the value.
            return op_set_attribute(s, {AttributeObject::Channel, taskHandle, channel}, attribute, given);
        },
        [&](TraceLine &line, Sim &) {
            line.handle(taskHandle).text(channel);
            trace_set(line, attribute, given);
        });
}

DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxGetTimingAttribute(TaskHandle taskHandle, int32 attribute, void *value,
                                                               ...)
{
    DAQMXSIM_SIZE_ARGUMENT(value, attribute);
    return get_task_object(Fn::DAQmxGetTimingAttribute, AttributeObject::Timing, taskHandle, attribute, value, size);
}

DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxGetWriteAttribute(TaskHandle taskHandle, int32 attribute, void *value,
                                                              ...)
{
    DAQMXSIM_SIZE_ARGUMENT(value, attribute);
    return get_task_object(Fn::DAQmxGetWriteAttribute, AttributeObject::Write, taskHandle, attribute, value, size);
}

// A set has no output pointer: the result is the status alone, and the value comes from the
// variadic argument.
DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxSetWriteAttribute(TaskHandle taskHandle, int32 attribute, ...)
{
    DAQMXSIM_VALUE_ARGUMENT(attribute, attribute);
    return set_task_object(Fn::DAQmxSetWriteAttribute, AttributeObject::Write, taskHandle, attribute, given);
}

DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxGetBufferAttribute(TaskHandle taskHandle, int32 attribute, void *value,
                                                               ...)
{
    DAQMXSIM_SIZE_ARGUMENT(value, attribute);
    return get_task_object(Fn::DAQmxGetBufferAttribute, AttributeObject::Buffer, taskHandle, attribute, value, size);
}

// The size arrives as a variadic integer and reaches op_configure_buffer through op_set_attribute.
DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxSetBufferAttribute(TaskHandle taskHandle, int32 attribute, ...)
{
    DAQMXSIM_VALUE_ARGUMENT(attribute, attribute);
    return set_task_object(Fn::DAQmxSetBufferAttribute, AttributeObject::Buffer, taskHandle, attribute, given);
}

DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxSetTimingAttribute(TaskHandle taskHandle, int32 attribute, ...)
{
    DAQMXSIM_VALUE_ARGUMENT(attribute, attribute);
    return set_task_object(Fn::DAQmxSetTimingAttribute, AttributeObject::Timing, taskHandle, attribute, given);
}

DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxGetTrigAttribute(TaskHandle taskHandle, int32 attribute, void *value, ...)
{
    DAQMXSIM_SIZE_ARGUMENT(value, attribute);
    return get_task_object(Fn::DAQmxGetTrigAttribute, AttributeObject::Trigger, taskHandle, attribute, value, size);
}

DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxSetTrigAttribute(TaskHandle taskHandle, int32 attribute, ...)
{
    DAQMXSIM_VALUE_ARGUMENT(attribute, attribute);
    return set_task_object(Fn::DAQmxSetTrigAttribute, AttributeObject::Trigger, taskHandle, attribute, given);
}

}  // extern "C"
