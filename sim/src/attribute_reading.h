// An attribute's value as an operation reads it, before it is stored in
// the caller's memory as the attribute's type; and what the readers of the
// several objects share.
#ifndef DAQMXSIM_ATTRIBUTE_READING_H
#define DAQMXSIM_ATTRIBUTE_READING_H

#include "attributes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace daqmxsim {

struct Reading {
    std::int64_t integer = 0;
    std::uint64_t wide = 0;
    double number = 0;
    std::string text;
    std::vector<std::int64_t> integers;  // an int32 array's
    std::vector<double> numbers;         // a float64 array's
    bool operator==(const Reading &other) const
    {
        return integer == other.integer && wide == other.wide && number == other.number && text == other.text &&
               integers == other.integers && numbers == other.numbers;
    }
};

inline Reading integer_reading(std::int64_t value)
{
    Reading r;
    r.integer = value;
    return r;
}

inline Reading wide_reading(std::uint64_t value)
{
    Reading r;
    r.wide = value;
    return r;
}

inline Reading number_reading(double value)
{
    Reading r;
    r.number = value;
    return r;
}

inline Reading text_reading(std::string value)
{
    Reading r;
    r.text = std::move(value);
    return r;
}

inline Reading integers_reading(std::vector<std::int64_t> values)
{
    Reading r;
    r.integers = std::move(values);
    return r;
}

inline Reading numbers_reading(std::vector<double> values)
{
    Reading r;
    r.numbers = std::move(values);
    return r;
}

inline std::string property_line(const Attribute &a) { return std::string("Property: ") + a.property; }

// -200452: the attribute does not apply to the object asked, or cannot be set.
int32 not_applicable(const Attribute &a, const std::string &task_name, const std::string &details = {});

// The readers of the hardware's own objects (device_attributes.cpp).
int32 read_system(const Sim &s, const Attribute &a, Reading &r);
int32 read_device(const Sim &s, const Attribute &a, const Device &device, Reading &r);
int32 read_physical_channel(const Attribute &a, Reading &r);

}  // namespace daqmxsim

#endif
