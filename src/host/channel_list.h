// A list of physical channels as the driver takes it ("cDAQ1Mod1/ao0:3",
// "cDAQ1Mod2/ao1, cDAQ1Mod3/ao3:0"), expanded by the library itself before
// any driver call: its count, its names and the devices it names.
#ifndef AOQUAD_HOST_CHANNEL_LIST_H
#define AOQUAD_HOST_CHANNEL_LIST_H

#include "driver/outcome.h"

#include <cstddef>
#include <cstdint>

namespace aoquad::host {

inline constexpr std::int32_t kMostChannels = 256;
// Room for a device's name, its terminating zero included.
inline constexpr std::size_t kDeviceSize = 256;
// Room for a channel's prefix ("ao"), its terminating zero included, and
// the digits of its number (at most 100000).
inline constexpr std::size_t kPrefixSize = 16;
inline constexpr std::size_t kNumberDigits = 6;
// Room for a list as given, and for its expanded names: each at most the
// longest device, "/", prefix and number, with ", " between them.
inline constexpr std::size_t kListSize = 8192;
inline constexpr std::size_t kNamesSize =
    kMostChannels * ((kDeviceSize - 1) + 1 + (kPrefixSize - 1) + kNumberDigits + 2) + 1;

struct ChannelList {
    char given[kListSize];     // as the driver takes it, spaces around items dropped
    char names[kNamesSize];    // "Dev/ao0, Dev/ao1, ..."
    std::int32_t count;
    // The devices it names, in the order they first appear.
    char devices[kMostChannels][kDeviceSize];
    std::int32_t deviceCount;
};

// Expands `text` into `list`; false, with the invalid-argument code and the
// reason in `out`, for a list the library cannot read or of more than
// kMostChannels channels.
bool expandChannels(const char *text, ChannelList &list, Outcome &out);

}  // namespace aoquad::host

#endif
