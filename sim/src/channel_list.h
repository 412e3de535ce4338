// Parser of physical-channel lists such as "cDAQ1Mod1/ao0:3" or
// "cDAQ1Mod1/ao0, ao2". A pure function: it knows the syntax only; which
// devices and channels exist is the chassis model's business.
#ifndef DAQMXSIM_CHANNEL_LIST_H
#define DAQMXSIM_CHANNEL_LIST_H

#include <string>
#include <string_view>
#include <vector>

namespace daqmxsim {

// One list item: channels `first` to `last` (in the order written) of kind
// `kind` ("ao") on `device`. An item without a device prefix takes the
// device of the item before it.
struct ChannelRange {
    std::string device;
    std::string kind;
    unsigned long first = 0;
    unsigned long last = 0;
    std::string text;  // the item as written, for error texts
};

struct ChannelListParse {
    bool ok = false;
    std::vector<ChannelRange> ranges;  // empty unless ok
    std::string bad_item;              // the first item that did not parse
};

// Channel numbers have at most this many digits, so that none overflows.
constexpr unsigned kMaxChannelDigits = 9;

ChannelListParse parse_channel_list(std::string_view text);

}  // namespace daqmxsim

#endif
