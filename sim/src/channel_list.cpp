/*
 * Turns the text of a physical-channel list into ranges of device, kind and channel numbers. Each
 * item is cut at its colon, each side is split at its slash, and the remaining name is broken into
 * letters and digits. The current device is carried from item to item, so the items must be parsed
 * in the order written. The first item that fails ends the parse.
 */
#include "channel_list.h"

#include "text_util.h"

namespace daqmxsim {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_device_char(char c) { return is_alpha(c) || is_digit(c) || c == '_' || c == '-'; }

// "ao12" -> kind "ao", 12; with `bare`, "12" alone is accepted as well.
bool parse_name(std::string_view s, std::string_view &kind, unsigned long &number, bool bare)
{
    std::size_t i = 0;
    while (i < s.size() && is_alpha(s[i]))
        ++i;
    if (i == 0 && !bare)
        return false;
    kind = s.substr(0, i);
    const std::string_view digits = s.substr(i);
    // Nine digits at most keep the value at or below 999999999, which fits even a 32-bit unsigned
    // long, so the sum below cannot wrap.
    if (digits.empty() || digits.size() > kMaxChannelDigits)
        return false;
    number = 0;
    for (char c : digits) {
        if (!is_digit(c))
            return false;
        number = number * 10 + static_cast<unsigned long>(c - '0');
    }
    return true;
}

// Splits "dev/name" at its first slash; `device` is empty without one.
bool split_device(std::string_view s, std::string_view &device, std::string_view &name)
{
    const std::size_t slash = s.find('/');
    if (slash == std::string_view::npos) {
        device = {};
        name = s;
        return true;
    }
    // Both parts are views into the caller's text and live only as long as it does. A second slash
    // stays in the name, where parse_name rejects it.
    device = s.substr(0, slash);
    name = s.substr(slash + 1);
    if (device.empty())
        return false;
    for (char c : device)
        if (!is_device_char(c))
            return false;
    return true;
}

// Parses one item and appends one range. "cDAQ1Mod1/ao0:3" gives kind "ao", first 0 and last 3,
// and a following "ao2" then reuses cDAQ1Mod1.
bool parse_item(std::string_view item, std::string &current_device, std::vector<ChannelRange> &out)
{
    // Without a colon this is npos, and substr then takes the whole item as the left side.
    const std::size_t colon = item.find(':');
    const std::string_view left = item.substr(0, colon);
    std::string_view device, name, kind;
    unsigned long first = 0;
    if (!split_device(left, device, name) || !parse_name(name, kind, first, false))
        return false;
    if (!device.empty())
        current_device.assign(device);
    if (current_device.empty())
        return false;
    // A single channel is a range whose two ends are equal.
    unsigned long last = first;
    if (colon != std::string_view::npos) {
        std::string_view end_device, end_name, end_kind;
        if (!split_device(item.substr(colon + 1), end_device, end_name) ||
            !parse_name(end_name, end_kind, last, true))
            return false;
        // The right side may repeat the device and the kind, as in "cDAQ1Mod1/ao0:cDAQ1Mod1/ao3",
        // but a range cannot span two devices or two kinds.
        if (!end_device.empty() && !same_name(end_device, current_device))
            return false;
        if (!end_kind.empty() && !same_name(end_kind, kind))
            return false;
    }
    // The ends are kept as written, so "ao3:0" stays first 3, last 0. The strings are copied
    // because the views do not outlive the text.
    out.push_back({current_device, std::string(kind), first, last, std::string(item)});
    return true;
}

}  // namespace

ChannelListParse parse_channel_list(std::string_view text)
{
    ChannelListParse result;
    std::string current_device;
    result.ok = for_each_item(text, [&](std::string_view item) {
        if (parse_item(item, current_device, result.ranges))
            return true;
        result.bad_item.assign(item);
        return false;
    });
    // Items before the bad one have already been appended, so they are dropped to keep ranges
    // empty on failure.
    if (!result.ok)
        result.ranges.clear();
    return result;
}

}  // namespace daqmxsim
