// Small text helpers shared by the parsers; header-only so that a parser
// still links alone into its fuzz target.
#ifndef DAQMXSIM_TEXT_UTIL_H
#define DAQMXSIM_TEXT_UTIL_H

#include <charconv>
#include <cstddef>
#include <string_view>
#include <system_error>

namespace daqmxsim {

inline std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Device and channel names are matched without regard to case, as the
// driver matches them.
inline bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    return true;
}

// A decimal number that fills `s` (no sign but '-', no blanks); false for
// anything else.
inline bool parse_decimal(std::string_view s, double &value)
{
    const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
    return !s.empty() && result.ec == std::errc() && result.ptr == s.data() + s.size();
}

// Calls `item` for each comma-separated part, trimmed; stops at the first
// part for which it returns false and returns false then.
template <class Item>
bool for_each_item(std::string_view text, Item &&item)
{
    for (std::size_t pos = 0;;) {
        const std::size_t comma = text.find(',', pos);
        const std::string_view part =
            trim(text.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos));
        if (!item(part))
            return false;
        if (comma == std::string_view::npos)
            return true;
        pos = comma + 1;
    }
}

}  // namespace daqmxsim

#endif
