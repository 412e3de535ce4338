// The names a task's channels go by: the one given at a channel's creation
// or, without one, its physical channel's; and the channel argument of the
// attribute functions, which names channels of the task by either.
#ifndef DAQMXSIM_CHANNEL_NAMES_H
#define DAQMXSIM_CHANNEL_NAMES_H

#include "layout.h"
#include "task.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace daqmxsim {

std::string channel_name_of(const Channel &channel);

// The task's channels as the driver lists them: "a, b, c".
std::string channel_names(const Task &task);

// The names for `count` new channels from a creation's name argument (NULL
// or "" for none): one name per channel, or one name for all, numbered
// from 0. A status of -200077 when the counts do not match.
struct AssignedNames {
    std::int32_t status = 0;
    std::string details;
    std::vector<std::string> names;  // `count` of them, "" where none is given
};
AssignedNames assign_names(const char *names, std::size_t count);

// The task's channels that a channel argument names, in its order: names
// given at creation, or physical channels (ranges included) of channels
// that have none. NULL or "" names every channel. -200486 for an item that
// is no channel of the task.
struct SelectedChannels {
    std::int32_t status = 0;
    std::string details;
    std::vector<std::size_t> indexes;
};
SelectedChannels select_channels(const Layout &layout, const Task &task, const char *list);

}  // namespace daqmxsim

#endif
