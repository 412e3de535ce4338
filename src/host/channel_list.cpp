/*
 * Turns a comma-separated channel text into explicit channel names, a table of devices and a
 * tidied copy of the text, without any driver call. expandChannels cuts the text at its commas,
 * trims each piece and hands it to expandItem, which parses device, prefix and number range,
 * registers the device and appends one name per channel. The write offset into the names belongs
 * to expandChannels and passes by reference through each item, so names follow the order given.
 * After a refusal the list keeps what earlier items wrote, so its contents count only when the
 * result is true.
 */
#include "channel_list.h"

#include "aoquad_host.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace aoquad::host {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t'; }

// Reads a whole number at `p`; false when there is none or it is too large.
bool readNumber(const char *&p, const char *end, long &value)
{
    if (p == end || !std::isdigit(static_cast<unsigned char>(*p)))
        return false;
    value = 0;
    while (p < end && std::isdigit(static_cast<unsigned char>(*p))) {
        value = value * 10 + (*p - '0');
        // Tested after each digit, so the value never passes 1000009 and cannot overflow: 100000
        // is accepted, 100001 is not.
        if (value > 100000)
            return false;
        ++p;
    }
    return true;
}

// Does not check for room itself: the caller has bounded the length and the channel count. Each
// item adds at least one channel and at most one device, so the devices cannot outnumber the
// channels.
bool addDevice(ChannelList &list, const char *device, std::size_t length)
{
    // `device` is not terminated, so the lengths are compared too; otherwise "Dev1" would match a
    // stored "Dev10".
    for (std::int32_t d = 0; d < list.deviceCount; ++d)
        if (std::strlen(list.devices[d]) == length &&
            std::strncmp(list.devices[d], device, length) == 0)
            return true;
    std::memcpy(list.devices[list.deviceCount], device, length);
    list.devices[list.deviceCount][length] = '\0';
    ++list.deviceCount;
    return true;
}

// One item, "DEVICE/PREFIXn" or "DEVICE/PREFIXn:m", between `begin` and
// `end` (spaces trimmed).
bool expandItem(const char *begin, const char *end, ChannelList &list, std::size_t &used,
                Outcome &out)
{
    const char *slash = nullptr;
    for (const char *p = begin; p < end; ++p)
        if (*p == '/')
            slash = p;
    // One leading slash is dropped, so "/Dev1/ao0" gives "Dev1/ao0"; "/ao0" then has no device
    // left and is refused.
    const char *device = *begin == '/' ? begin + 1 : begin;
    if (slash == nullptr || slash <= device) {
        out.own(AOQUAD_ERROR_INVALID_ARGUMENT,
                "The channel %.*s names no device: channels are DEVICE/aoN or DEVICE/aoN:M",
                static_cast<int>(end - begin), begin);
        return false;
    }
    const std::size_t deviceLength = static_cast<std::size_t>(slash - device);
    if (deviceLength >= kDeviceSize) {
        out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "The device name is longer than %d bytes",
                static_cast<int>(kDeviceSize - 1));
        return false;
    }
    const char *prefix = slash + 1;
    const char *p = prefix;
    while (p < end && std::isalpha(static_cast<unsigned char>(*p))) ++p;
    const std::size_t prefixLength = static_cast<std::size_t>(p - prefix);
    long first = 0, last = 0;
    bool ok = prefixLength > 0 && prefixLength < kPrefixSize && readNumber(p, end, first);
    last = first;
    if (ok && p < end && *p == ':') {
        ++p;
        // The end of a range may repeat the prefix: "ao0:ao3".
        if (p + prefixLength <= end && std::strncmp(p, prefix, prefixLength) == 0)
            p += prefixLength;
        ok = readNumber(p, end, last);
    }
    if (!ok || p != end) {
        out.own(AOQUAD_ERROR_INVALID_ARGUMENT,
                "The channel %.*s cannot be read: channels are DEVICE/aoN or DEVICE/aoN:M",
                static_cast<int>(end - begin), begin);
        return false;
    }
    // A range may run downwards: "ao3:0" gives step -1 and count (0 - 3) * -1 + 1 = 4.
    const long step = last >= first ? 1 : -1;
    const long count = (last - first) * step + 1;
    if (list.count + count > kMostChannels) {
        out.own(AOQUAD_ERROR_INVALID_ARGUMENT,
                "The list names more than %d channels: a task of the library takes %d at most",
                static_cast<int>(kMostChannels), static_cast<int>(kMostChannels));
        return false;
    }
    addDevice(list, device, deviceLength);
    // The exit test follows the write, so `last` is included in either direction and a single
    // channel is written once.
    for (long n = first;; n += step) {
        const int written = std::snprintf(list.names + used, sizeof list.names - used, "%s%.*s/%.*s%ld",
                                          list.count > 0 ? ", " : "", static_cast<int>(deviceLength),
                                          device, static_cast<int>(prefixLength), prefix, n);
        // kNamesSize holds the longest names the rules above let through.
        if (written < 0 || static_cast<std::size_t>(written) >= sizeof list.names - used) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "The channels' names are longer than %d bytes",
                    static_cast<int>(sizeof list.names - 1));
            return false;
        }
        used += static_cast<std::size_t>(written);
        ++list.count;
        if (n == last)
            break;
    }
    return true;
}

}  // namespace

bool expandChannels(const char *text, ChannelList &list, Outcome &out)
{
    list.count = 0;
    list.deviceCount = 0;
    list.names[0] = '\0';
    const std::size_t length = std::strlen(text);
    if (length >= sizeof list.given) {
        out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "The channel list is longer than %d bytes",
                static_cast<int>(sizeof list.given - 1));
        return false;
    }
    std::size_t used = 0, given = 0;
    const char *p = text;
    const char *const end = text + length;
    // The end itself is still visited, so an empty text or a trailing comma is refused as an empty
    // item.
    while (p <= end) {
        const char *comma = static_cast<const char *>(std::memchr(p, ',', static_cast<std::size_t>(end - p)));
        const char *stop = comma != nullptr ? comma : end;
        const char *b = p, *e = stop;
        while (b < e && isSpace(*b)) ++b;
        while (e > b && isSpace(e[-1])) --e;
        if (b == e) {
            out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "The channel list \"%s\" has an empty item",
                    text);
            return false;
        }
        if (!expandItem(b, e, list, used, out))
            return false;
        // Trimming only shortens the text, so the length check above guarantees room here.
        given += static_cast<std::size_t>(std::snprintf(list.given + given, sizeof list.given - given,
                                                        "%s%.*s", given > 0 ? "," : "",
                                                        static_cast<int>(e - b), b));
        if (comma == nullptr)
            break;
        p = comma + 1;
    }
    return true;
}

}  // namespace aoquad::host
