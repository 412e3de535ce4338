#include "error_text.h"

#include <cstring>

namespace daqmxsim {
namespace {

// One row of the message table. The texts are string literals, so the views that message_for
// returns stay valid for the whole run of the program.
struct Message {
    std::int32_t status;
    const char *text;
};

// Every code the simulator returns, and the driver's warnings a fault rule
// is likely to inject, with the driver's wording where it is known and a
// text in the same style where only the code is.
constexpr Message kMessages[] = {
    {-200088, "Task specified is invalid or does not exist."},
    {-200089, "Task name specified conflicts with an existing task name."},
    {-200220, "Device identifier is invalid."},
    {-200170, "Physical channel specified does not exist on this device. Refer to the documentation for "
              "channels available on this device."},
    {-200077, "Requested value is not a supported value for this property. The property value may be invalid "
              "because it conflicts with another property."},
    {-200082, "Minimum is greater than or equal to the maximum. Ensure the maximum value is greater than the "
              "minimum value."},
    {-200332, "Specified sample rate is higher than the fastest rate supported by the device."},
    {-200293, "The generation is not yet started, and not enough space is available in the buffer."},
    {-200802, "The output buffer size is zero, so no data can be written for a sample-clock timed "
              "generation."},
    {-200561, "Attempted writing analog data that is too large or too small."},
    {-200462, "Generation cannot be started, because the output buffer is empty."},
    {-200609, "Generation cannot be started, because the selected buffer size is too small."},
    {-200479, "Specified operation cannot be performed while the task is running."},
    {-200478, "Specified operation cannot be performed when there are no channels in the task."},
    {-200489, "Specified channel cannot be added to the task, because a channel with the same name is already "
              "in the task."},
    {-200846, "Write cannot be performed on a software-timed task that is not running, because auto-start is "
              "off. Start the task first, or set auto-start to true."},
    {-200985, "Auto-start cannot be used while an event is registered on the task. Start the task explicitly, "
              "or unregister the event."},
    {-200960, "Events cannot be registered or unregistered while the task is running."},
    {-200950, "The event is already registered for this task. Unregister it before registering it again."},
    {-200560, "Wait Until Done did not indicate that the task was done within the specified timeout."},
    {-200453, "Specified timeout value is not supported. Use -1 to wait indefinitely, or 0 or greater."},
    {-200604, "A required pointer parameter is NULL."},
    {-89120, "Source terminal to be routed could not be found on the device."},
    {-89121, "Destination terminal to be routed could not be found on the device."},
    {-50103, "The specified resource is reserved. The operation could not be completed as specified."},
    {-200290, "The generation has stopped to prevent the regeneration of old samples. Your application was "
              "unable to write samples to the background buffer fast enough to prevent old samples from being "
              "regenerated."},
    {-200018, "DAC conversion attempted before data to be converted was available."},
    {-200016, "Onboard device memory underflow. Because of system and/or bus-bandwidth limitations, the driver "
              "could not write data to the device fast enough to keep up with the device output rate."},
    {-200621, "Onboard device memory underflow. Not enough data was available in the output FIFO of the device "
              "to keep up with the output rate."},
    {-200292, "Some or all of the samples to write could not be written to the buffer yet. More space will free "
              "up as samples currently in the buffer are generated."},
    {-200289, "Attempted to write samples beyond the last sample of the finite generation. They would never be "
              "generated."},
    {-200197, "Specified property is not supported by this driver. The property's ID may be wrong, or the "
              "property belongs to a newer driver."},
    {-200452, "Specified property is not supported by the device or is not applicable to the task."},
    {-200557, "Specified property cannot be set while the task is running. Set the property prior to starting "
              "the task, or stop the task prior to setting the property."},
    {-200486, "Specified channel is not in the task."},
    {-200657, "The property has different values on the channels specified. Read the property of each channel "
              "on its own."},
    {-200228, "Buffer is too small to fit the string."},
    {-200234, "Buffer is too small to fit the array. Pass an array of the size needed: a size of 0 returns it."},
    {-200558, "One task cannot contain multiple independent devices. Create one task for each independent "
              "device."},
    {-200524, "Write cannot be performed, because the number of channels in the data does not match the number "
              "of channels in the task. Supply data for every channel in the task."},
    {-200964, "Every N Samples Acquired Into Buffer event is not supported on output tasks. Use the Every N "
              "Samples Transferred From Buffer event instead."},
    {-200967, "The Every N Samples event is already registered for this task. Unregister it before registering "
              "it again."},
    {-200986, "The Every N Samples event cannot be unregistered while the task is running. Stop the task before "
              "unregistering the event."},
    {-200020, "Self-test of the device has failed."},
    {200010, "Finite acquisition or generation has been stopped before the requested number of samples were "
             "acquired or generated."},
    {200015, "While writing to the buffer during a regeneration, the actual data generated might have alternated "
             "between old data and new data."},
    {kStatusBadSetting, "A setting of the simulated driver cannot be used."},
    {kStatusDeviceReset, "The task was aborted because its device was reset."},
    {kStatusWriteInterrupted, "The write was interrupted because the task was stopped or aborted while the write "
                              "waited for space in the buffer."},
    {kStatusNoResources, "The simulated driver could not get the memory or thread it needs."},
};

// Fixed storage: no thread-exit destructor, which some DLL runtimes handle
// badly. Texts longer than this are cut.
struct ThreadText {
    // One byte is kept for the terminator, so at most 4095 bytes of text fit.
    char text[4096];
    // Length without the terminator, kept so that a read needs no strlen.
    std::size_t size;
};
// Zero-initialised for each new thread, so a thread that has not failed yet reads an empty text.
thread_local ThreadText t_error;

}  // namespace

// Scans the table from the top and returns the first match, so a second row for the same status
// would have no effect. The table needs no sorting, and the scan runs only when a text is wanted.
std::string_view message_for(std::int32_t status)
{
    for (const Message &m : kMessages)
        if (m.status == status)
            return m.text;
    // An unknown status is no error here. The text built from it then has an empty first line but
    // still ends with the status code, so a fault rule may inject codes that the table does not
    // hold.
    return {};
}

// Builds the text in the fixed order message, details, task name, status code. For -200089 and a
// task called task1, without details, it gives the message, a blank line, "Task Name: task1", a
// blank line and "Status Code: -200089".
std::string format_error(std::int32_t status, std::string_view message, std::string_view details,
                         std::string_view task_name)
{
    std::string text(message);
    // Details follow the message on the very next line, with no blank line between them. Empty
    // details add nothing, not even the line break.
    if (!details.empty()) {
        text += '\n';
        text += details;
    }
    // Calls that concern no task, or whose handle is invalid, pass an empty name and get no task
    // section.
    if (!task_name.empty()) {
        text += "\n\nTask Name: ";
        text += task_name;
    }
    // Added without a condition, so even a text with neither message nor details names its code.
    text += "\n\nStatus Code: ";
    text += std::to_string(status);
    return text;
}

// The task name comes before the details here and in fail_with, but after them in format_error.
// All of them are string views, so swapped arguments compile without a warning and end up in the
// wrong section.
std::int32_t fail(std::int32_t status, std::string_view task_name, std::string_view details)
{
    return fail_with(status, message_for(status), task_name, details);
}

// Takes the message from the caller instead of the table, as for a refused setting or an injected
// fault. The status is returned unchanged whatever its sign, so it also serves for positive
// warning codes.
std::int32_t fail_with(std::int32_t status, std::string_view message, std::string_view task_name,
                       std::string_view details)
{
    set_thread_error(format_error(status, message, details, task_name));
    return status;
}

// Replaces the whole previous text; nothing is appended. It copies into the fixed buffer, so the
// caller's string may be a temporary, as it is in fail_with.
void set_thread_error(std::string_view text)
{
    // Cuts the text to leave room for the terminator: 5000 bytes give n = 4095, and the zero goes
    // into the last element.
    const std::size_t n = text.size() < sizeof t_error.text - 1 ? text.size() : sizeof t_error.text - 1;
    std::memcpy(t_error.text, text.data(), n);
    t_error.text[n] = '\0';
    t_error.size = n;
}

// The view points into the thread's own buffer and not at a copy. The next failure on the same
// thread changes what it shows, so use it at once or copy it, as copy_text does.
std::string_view thread_error() { return {t_error.text, t_error.size}; }

}  // namespace daqmxsim
