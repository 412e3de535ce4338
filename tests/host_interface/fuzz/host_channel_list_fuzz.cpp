// libFuzzer target for the library's channel-list expansion: it must never
// crash or write past its buffers, and a list it takes must be consistent
// with what it was given (a count within the library's limit, one name a
// channel, every device named in the list).
#include "host/channel_list.h"

#include "aoquad_host.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    static aoquad::host::ChannelList list;
    aoquad::Outcome out;
    if (!aoquad::host::expandChannels(text.c_str(), list, out)) {
        if (out.status != AOQUAD_ERROR_INVALID_ARGUMENT || out.text[0] == '\0')
            __builtin_trap();
        return 0;
    }
    if (out.failed() || list.count < 1 || list.count > aoquad::host::kMostChannels ||
        list.deviceCount < 1 || list.deviceCount > list.count)
        __builtin_trap();
    if (std::strlen(list.given) >= sizeof list.given || std::strlen(list.names) >= sizeof list.names)
        __builtin_trap();
    std::int32_t names = 1;
    for (const char *p = list.names; (p = std::strstr(p, ", ")) != nullptr; p += 2) ++names;
    for (std::int32_t d = 0; d < list.deviceCount; ++d)
        if (list.devices[d][0] == '\0' || text.find(list.devices[d]) == std::string::npos)
            __builtin_trap();
    // An item holds no comma: the names are the channels, one each.
    if (names != list.count)
        __builtin_trap();
    return 0;
}
