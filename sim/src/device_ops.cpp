#include "driver_info.h"
#include "error_text.h"
#include "ops.h"
#include "task_lifecycle.h"

#include <cstring>

namespace daqmxsim {

int32 check_device(const char *device)
{
    if (!device)
        return fail(-200604);
    // The chassis and its module are devices of their own.
    if (!product_of(device))
        return fail(-200220, {}, std::string("Device Specified: ") + device);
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

int32 op_self_test(Sim &, const char *device) { return check_device(device); }

int32 op_reset_device(Sim &s, const char *device)
{
    if (const int32 status = check_device(device))
        return status;
    // Everything running on the device is aborted, without done events;
    // the tasks stay and still need clearing. The module's reset concerns
    // the tasks with channels on it, the chassis's every task.
    const bool whole_chassis = chassis::is_chassis(device);
    for (const auto &entry : s.tasks.all()) {
        Task &task = *entry.second;
        if (task.state != RunState::Idle && (whole_chassis || !task.channels.empty()))
            halt_task(s, task, kStatusDeviceReset,
                      format_error(kStatusDeviceReset, message_for(kStatusDeviceReset), {}, task.name));
    }
    for (double &level : s.outputs)
        level = 0.0;
    return 0;
}

int32 op_error_info(char *buffer, uInt32 size) { return copy_text(thread_error(), buffer, size); }

}  // namespace daqmxsim
