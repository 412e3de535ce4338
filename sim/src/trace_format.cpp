/*
 * Turns the arguments and status of a driver call into one line of text. A TraceLine starts with
 * the function's name and an open bracket, each argument method calls next() for the separator and
 * then appends its value, and finish() closes the bracket and gives the line away. The free
 * functions hold the formats of handles, doubles and strings, so that these look the same wherever
 * they are used. Pointers to out-arguments are read at the moment of the call, so those methods
 * must run after the driver function has stored its results.
 */
#include "trace_format.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace daqmxsim {
namespace {

std::string hex(std::uintptr_t value)
{
    // Room for "0x", two digits for each byte and the terminator: 19 characters for a 64-bit
    // pointer.
    char text[2 + 2 * sizeof value + 1];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// Takes a size and not a terminated string, because text_buffer passes buffers that may have no
// terminator.
void append_escaped(std::string &out, const char *text, std::size_t size)
{
    out += '"';
    for (std::size_t i = 0; i < size; ++i) {
        // Unsigned, because a plain char may be signed: a byte such as 0xE9 would then be
        // negative, pass the test for below 0x20 and be escaped, where now it is copied as it is.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\v': out += "\\v"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                // Three octal digits: unambiguous whatever character follows.
                char esc[5];
                // Byte 1 followed by the character 7 gives \0017, which reads back as the same two
                // characters. The buffer holds the backslash, three digits and the terminator.
                std::snprintf(esc, sizeof esc, "\\%03o", c);
                out += esc;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

}  // namespace

std::string trace_handle(TaskHandle handle, const TraceNumbering &numbering)
{
    if (!handle)
        return "0";
    const std::uint64_t serial = serial_of(handle);
    // Only serials above `before` and up to `last` are numbered. With before 5 and last 8, serial
    // 7 gives #2, while serial 5, from before the reset, is shown as its hexadecimal value.
    if (serial > numbering.before && serial <= numbering.last)
        return "#" + std::to_string(serial - numbering.before);
    return hex(reinterpret_cast<std::uintptr_t>(handle));
}

std::string trace_double(double value)
{
    char text[64];
    // to_chars picks the fewest digits that read back as the same double, so 0.1 stays 0.1,
    // whatever the locale. The longest result has 24 characters, so 64 cannot run out. It writes
    // no terminator, hence the string is built from the end pointer.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string trace_string(const char *text)
{
    if (!text)
        return "NULL";
    std::string out;
    append_escaped(out, text, std::strlen(text));
    return out;
}

// The numbering is copied into the line, so handles are numbered as things stood when the line was
// begun.
TraceLine::TraceLine(const char *function, const TraceNumbering &numbering) : line_(function), numbering_(numbering)
{
    line_ += '(';
}

// Must be called once before each argument is appended: it adds the comma for all but the first.
void TraceLine::next()
{
    if (!first_)
        line_ += ", ";
    first_ = false;
}

TraceLine &TraceLine::text(const char *value)
{
    next();
    line_ += trace_string(value);
    return *this;
}

TraceLine &TraceLine::text_buffer(const char *buffer, std::size_t size)
{
    next();
    if (!buffer) {
        line_ += "NULL";
        return *this;
    }
    // The text ends at the first null byte or, if there is none, at `size`: a buffer of 8 that
    // starts with "ab" and a null gives "ab". memchr never looks past `size`, as strlen could.
    const void *end = size ? std::memchr(buffer, '\0', size) : nullptr;
    append_escaped(line_, buffer, end ? static_cast<std::size_t>(static_cast<const char *>(end) - buffer) : size);
    return *this;
}

TraceLine &TraceLine::stored_text(const char *buffer, std::size_t size)
{
    return buffer && size == 0 ? text("") : text_buffer(buffer, size);
}

TraceLine &TraceLine::handle(TaskHandle value)
{
    next();
    line_ += trace_handle(value, numbering_);
    return *this;
}

TraceLine &TraceLine::number(double value)
{
    next();
    line_ += trace_double(value);
    return *this;
}

TraceLine &TraceLine::integer(long long value)
{
    next();
    line_ += std::to_string(value);
    return *this;
}

TraceLine &TraceLine::unsigned_integer(unsigned long long value)
{
    next();
    line_ += std::to_string(value);
    return *this;
}

TraceLine &TraceLine::hex_integer(unsigned long long value)
{
    next();
    // Holds "0x", the 16 digits of a 64-bit value and the terminator.
    char text[2 + 16 + 1];
    std::snprintf(text, sizeof text, "0x%llX", value);
    line_ += text;
    return *this;
}

TraceLine &TraceLine::pointer(const void *value)
{
    next();
    line_ += value ? hex(reinterpret_cast<std::uintptr_t>(value)) : std::string("NULL");
    return *this;
}

// Only whether a callback was given is shown, so the line does not depend on where the function
// was loaded.
TraceLine &TraceLine::function(bool present)
{
    next();
    line_ += present ? "fn" : "NULL";
    return *this;
}

TraceLine &TraceLine::out_integer(const int32 *value)
{
    next();
    line_ += value ? std::to_string(*value) : std::string("NULL");
    return *this;
}

TraceLine &TraceLine::out_unsigned(const uInt32 *value)
{
    next();
    line_ += value ? std::to_string(*value) : std::string("NULL");
    return *this;
}

TraceLine &TraceLine::out_unsigned(const uInt64 *value)
{
    next();
    line_ += value ? std::to_string(*value) : std::string("NULL");
    return *this;
}

TraceLine &TraceLine::out_number(const float64 *value)
{
    next();
    line_ += value ? trace_double(*value) : std::string("NULL");
    return *this;
}

// A null pointer gives NULL, but a null handle stored in the variable gives 0, so the two cases
// can be told apart.
TraceLine &TraceLine::out_handle(const TaskHandle *value)
{
    next();
    line_ += value ? trace_handle(*value, numbering_) : std::string("NULL");
    return *this;
}

namespace {

// The first four of `count` values, as text.
template <class Value, class Text>
std::string first_values(const Value *values, std::uint64_t count, Text &&text)
{
    // A null array is told from an empty one: NULL for the first, [] for a count of 0.
    if (!values)
        return "NULL";
    std::string list = "[";
    // At most four elements are read, however large the count. Six values a to f give [a, b, c, d,
    // ...], while exactly four have no dots.
    const std::uint64_t shown = count < 4 ? count : 4;
    for (std::uint64_t i = 0; i < shown; ++i) {
        if (i)
            list += ", ";
        list += text(values[i]);
    }
    if (count > shown)
        list += ", ...";
    return list + ']';
}

}  // namespace

TraceLine &TraceLine::samples(const float64 *values, std::uint64_t count)
{
    next();
    line_ += first_values(values, count, trace_double);
    return *this;
}

TraceLine &TraceLine::integers(const int32 *values, std::uint64_t count)
{
    next();
    line_ += first_values(values, count, [](int32 value) { return std::to_string(value); });
    return *this;
}

TraceLine &TraceLine::integers(const int16 *values, std::uint64_t count)
{
    next();
    line_ += first_values(values, count, [](int16 value) { return std::to_string(value); });
    return *this;
}

TraceLine &TraceLine::integers(const uInt16 *values, std::uint64_t count)
{
    next();
    line_ += first_values(values, count, [](uInt16 value) { return std::to_string(value); });
    return *this;
}

// For callers who cannot tell how many elements there are: the pointer is tested but never
// followed.
void TraceLine::unknown_samples(const void *values)
{
    next();
    line_ += values ? "[...]" : "NULL";
}

// Moves the text out, so this must be the last call on the object, and only one.
std::string TraceLine::finish(int32 status)
{
    line_ += ") = ";
    line_ += std::to_string(status);
    return std::move(line_);
}

}  // namespace daqmxsim
