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
// Room for a list as given, and for its expanded names.
inline constexpr std::size_t kListSize = 8192;
inline constexpr std::size_t kNamesSize = kMostChannels * (kDeviceSize + 16);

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
