/*
 * Translates between a task's channels and the names callers use for them. assign_names prepares
 * the names of new channels, channel_names lists a task's channels, and select_channels turns a
 * caller's list back into indexes into task.channels. The functions change no task; the two that
 * take a caller's list report a refusal through status and details, with the result list emptied
 * so that no partial answer is used.
 */
#include "channel_names.h"

#include "text_util.h"

namespace daqmxsim {
namespace {

constexpr std::int32_t kNotInTask = -200486;

// The task's channel with this given name, or -1.
long find_named(const Task &task, std::string_view name)
{
    for (std::size_t i = 0; i < task.channels.size(); ++i)
        if (!task.channels[i].name.empty() && same_name(task.channels[i].name, name))
            return static_cast<long>(i);
    return -1;
}

// The task's unnamed channel on this output, or -1.
long find_physical(const Task &task, std::size_t output)
{
    for (std::size_t i = 0; i < task.channels.size(); ++i)
        if (task.channels[i].name.empty() && task.channels[i].output == output)
            return static_cast<long>(i);
    return -1;
}

}  // namespace

std::string channel_name_of(const Channel &channel)
{
    return channel.name.empty() ? channel.physical : channel.name;
}

std::string channel_names(const Task &task)
{
    std::string names;
    for (const Channel &channel : task.channels) {
        if (!names.empty())
            names += ", ";
        names += channel_name_of(channel);
    }
    return names;
}

AssignedNames assign_names(const char *names, std::size_t count)
{
    AssignedNames result;
    std::vector<std::string> given;
    // A null or empty argument leaves the given list empty, which later yields empty names.
    if (names && *names)
        for_each_item(names, [&](std::string_view item) {
            given.emplace_back(item);
            return true;
        });
    // Tested first so that one name for one channel stays unnumbered.
    if (given.size() == count) {
        result.names = std::move(given);
    } else if (given.empty() || given.size() == 1) {
        // One name for several channels gets the index appended: "out" with a count of 3 gives
        // out0, out1 and out2.
        for (std::size_t i = 0; i < count; ++i)
            result.names.push_back(given.empty() ? std::string() : given[0] + std::to_string(i));
    } else {
        result.status = -200077;
        result.details = "Parameter: nameToAssignToChannel\nRequested Value: " + std::string(names) +
                         "\nNumber of Channels: " + std::to_string(count);
    }
    for (const std::string &name : result.names)
        if (result.status == 0 && !name.empty() && name.find_first_of("/:") != std::string::npos) {
            // Such a name could not be told from a physical channel.
            result.status = -200077;
            result.details = "Parameter: nameToAssignToChannel\nRequested Value: " + name;
        }
    if (result.status != 0)
        result.names.clear();
    return result;
}

SelectedChannels select_channels(const Layout &layout, const Task &task, const char *list)
{
    SelectedChannels result;
    if (!list || !*list) {
        for (std::size_t i = 0; i < task.channels.size(); ++i)
            result.indexes.push_back(i);
        return result;
    }
    const bool ok = for_each_item(list, [&](std::string_view item) {
        // A given name is tried before the item is read as a physical channel.
        const long named = find_named(task, item);
        if (named >= 0) {
            result.indexes.push_back(static_cast<std::size_t>(named));
            return true;
        }
        const ResolvedChannels physical = layout.resolve_channels(item);
        bool all_in_task = physical.status == 0 && !physical.outputs.empty();
        std::vector<std::size_t> found;
        for (std::size_t output : physical.outputs) {
            const long index = find_physical(task, output);
            // A missing output makes index -1, whose cast below is meaningless, but all_in_task is
            // then false and found is dropped.
            all_in_task = all_in_task && index >= 0;
            found.push_back(static_cast<std::size_t>(index));
        }
        if (all_in_task) {
            result.indexes.insert(result.indexes.end(), found.begin(), found.end());
            return true;
        }
        result.status = kNotInTask;
        result.details = "Channel Name: " + std::string(item);
        return false;
    });
    if (!ok)
        result.indexes.clear();
    return result;
}

}  // namespace daqmxsim
