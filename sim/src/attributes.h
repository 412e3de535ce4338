// The driver's generic attributes that the simulator models: each id with
// the object it belongs to, its type, whether it can be set, and the
// property's name for error texts; and the operations of the attribute
// functions, called with the simulator's lock held.
#ifndef DAQMXSIM_ATTRIBUTES_H
#define DAQMXSIM_ATTRIBUTES_H

#include "ops.h"

#include <cstdint>
#include <string>

namespace daqmxsim {

enum class AttributeType { Int32, UInt32, UInt64, Float64, Bool32, String, Int32Array, Float64Array };
enum class AttributeObject { System, Device, PhysicalChannel, Task, Channel, Timing, Trigger, Write, Buffer };

// A string's or an array's: its get takes the buffer's size.
inline bool takes_size(AttributeType type)
{
    return type == AttributeType::String || type == AttributeType::Int32Array || type == AttributeType::Float64Array;
}

struct Attribute {
    std::int32_t id;
    AttributeObject object;
    AttributeType type;
    bool settable;
    const char *property;
};

// The attribute with this id, or nullptr for one the simulator does not model.
const Attribute *find_attribute(std::int32_t id);

// What an attribute function is asked about: the task, and the device,
// the physical channel or the channel argument for the objects that have
// one.
struct AttributeTarget {
    AttributeObject object;
    TaskHandle task = nullptr;
    const char *name = nullptr;
};

// A value to set, as the caller passed it: `integer` for the 32-bit types,
// `wide` for uInt64, `number` for float64, `text` for a string.
struct AttributeValue {
    std::int64_t integer = 0;
    std::uint64_t wide = 0;
    double number = 0;
    const char *text = nullptr;
};

// A get stores the value in `value`, of the attribute's type; a string
// attribute's buffer holds `size` bytes, an array's `size` elements: size
// 0 asks for the size needed (a string's terminator included). `stored`,
// when given, gets the number of an array's elements stored.
int32 op_get_attribute(Sim &s, const AttributeTarget &target, int32 id, void *value, uInt32 size,
                       uInt32 *stored = nullptr);
int32 op_set_attribute(Sim &s, const AttributeTarget &target, int32 id, const AttributeValue &value);
// Sets a settable attribute back to its default.
int32 op_reset_attribute(Sim &s, const AttributeTarget &target, int32 id);

// The timing attributes that can be set, and the defaults of those a reset
// function restores (timing_attributes.cpp; the start trigger's:
// triggers.h).
int32 set_timing(const Layout &layout, Task &task, const Attribute &a, const AttributeValue &value);
AttributeValue default_value(const Attribute &a);

}  // namespace daqmxsim

#endif
