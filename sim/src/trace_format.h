// Builds one trace line: `Name(arg, arg, ...) = status`. Strings are quoted
// with C escapes, task handles are #N for those made since the simulator's
// start or reset (N counted from 1), 0 for null and 0x... otherwise; doubles in their
// shortest round-trip form; out-arguments as stored after the call.
#ifndef DAQMXSIM_TRACE_FORMAT_H
#define DAQMXSIM_TRACE_FORMAT_H

#include "driver_api.h"
#include "task_handle.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace daqmxsim {

std::string trace_handle(TaskHandle handle, const TraceNumbering &numbering);
std::string trace_double(double value);
std::string trace_string(const char *text);  // NULL or the quoted, escaped text

class TraceLine {
public:
    TraceLine(const char *function, const TraceNumbering &numbering);

    TraceLine &text(const char *value);
    // A character buffer of `size` bytes that need not be terminated.
    TraceLine &text_buffer(const char *buffer, std::size_t size);
    // A text the call stored in a buffer of `size` bytes: "" when the size
    // was 0, so nothing was stored.
    TraceLine &stored_text(const char *buffer, std::size_t size);
    TraceLine &handle(TaskHandle value);
    TraceLine &number(double value);
    TraceLine &integer(long long value);
    TraceLine &unsigned_integer(unsigned long long value);
    TraceLine &hex_integer(unsigned long long value);  // 0x... (an attribute's id)
    TraceLine &pointer(const void *value);  // NULL or 0x...
    TraceLine &function(bool present);      // fn or NULL
    TraceLine &out_integer(const int32 *value);
    TraceLine &out_unsigned(const uInt32 *value);
    TraceLine &out_unsigned(const uInt64 *value);
    TraceLine &out_number(const float64 *value);
    TraceLine &out_handle(const TaskHandle *value);
    // The first four of `count` values, ", ..." inside the brackets when
    // there are more; NULL for a null array.
    TraceLine &samples(const float64 *values, std::uint64_t count);
    // ... of integers (DAC codes among them).
    TraceLine &integers(const int32 *values, std::uint64_t count);
    TraceLine &integers(const int16 *values, std::uint64_t count);
    TraceLine &integers(const uInt16 *values, std::uint64_t count);
    // An array of unknown length: "[...]", nothing read; NULL for null.
    void unknown_samples(const void *values);

    std::string finish(int32 status);

private:
    void next();
    std::string line_;
    TraceNumbering numbering_;
    bool first_ = true;
};

}  // namespace daqmxsim

#endif
