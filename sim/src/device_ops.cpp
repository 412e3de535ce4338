#include "error_text.h"
#include "ops.h"
#include "task_lifecycle.h"

#include <cstring>

namespace daqmxsim {

int32 find_device(const Sim &s, const char *name, const Device *&device)
{
    device = nullptr;
    if (!name)
        return fail(-200604);
    // The chassis and each module are devices of their own.
    device = s.layout.find(name);
    if (!device)
        return fail(-200220, {}, std::string("Device Specified: ") + name);
    return 0;
}

int32 copy_text(std::string_view text, char *buffer, uInt32 size)
{
    if (!buffer || size == 0)
        return static_cast<int32>(text.size() + 1);
    const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return 0;
}

int32 op_self_test(Sim &s, const char *name)
{
    const Device *device = nullptr;
    return find_device(s, name, device);
}

int32 op_reset_device(Sim &s, const char *name)
{
    const Device *device = nullptr;
    if (const int32 status = find_device(s, name, device))
        return status;
    // Everything running on the device is aborted, without done events;
    // the tasks stay and still need clearing. A module's reset concerns the
    // tasks with channels on it, a chassis's those on any of its modules;
    // their outputs go to 0 V.
    const auto on_device = [&](std::size_t output) {
        const Device &module = s.layout.module_of_output(output);
        return module.index == device->index || module.chassis == device->index;
    };
    for (const auto &entry : s.tasks.all()) {
        Task &task = *entry.second;
        bool concerned = false;
        for (const Channel &channel : task.channels)
            concerned = concerned || on_device(channel.output);
        if (task.state != RunState::Idle && concerned)
            halt_task(s, task, kStatusDeviceReset,
                      format_error(kStatusDeviceReset, message_for(kStatusDeviceReset), {}, task.name));
    }
    for (std::size_t output = 0; output < s.outputs.size(); ++output)
        if (on_device(output))
            s.outputs[output] = 0.0;
    return 0;
}

int32 op_error_info(char *buffer, uInt32 size) { return copy_text(thread_error(), buffer, size); }

}  // namespace daqmxsim
