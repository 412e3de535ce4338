// The driver's error texts and the per-thread "last error" that
// DAQmxGetExtendedErrorInfo hands out. Layout, as the driver writes it:
//   message
//   detail lines (Property:, Requested Value:, Device Specified: ...)
//   <blank>
//   Task Name: task1          (where a task is concerned)
//   <blank>
//   Status Code: -200089
#ifndef DAQMXSIM_ERROR_TEXT_H
#define DAQMXSIM_ERROR_TEXT_H

#include <cstdint>
#include <string>
#include <string_view>

namespace daqmxsim {

// Statuses of the simulator's own making.
constexpr std::int32_t kStatusBadSetting = -209800;   // a setting cannot be used
constexpr std::int32_t kStatusNoResources = -50352;   // memory or a thread could not be had
constexpr std::int32_t kStatusDeviceReset = -88709;   // a generation aborted by a device reset
constexpr std::int32_t kStatusWriteInterrupted = -88710;  // a waiting write's task was stopped or aborted

// The driver's message for a status it knows, "" otherwise.
std::string_view message_for(std::int32_t status);

std::string format_error(std::int32_t status, std::string_view message, std::string_view details,
                         std::string_view task_name);

// Sets the calling thread's text to the driver's message for `status` (or
// `message`) and returns `status`, so that a failing path reads
// `return fail(...)`.
std::int32_t fail(std::int32_t status, std::string_view task_name = {}, std::string_view details = {});
std::int32_t fail_with(std::int32_t status, std::string_view message, std::string_view task_name = {},
                       std::string_view details = {});

void set_thread_error(std::string_view text);
std::string_view thread_error();

}  // namespace daqmxsim

#endif
