// The driver operations, each called with the simulator's lock held and
// after the call wrapper has dealt with settings and fault rules. Each
// returns the driver's status and, on failure, leaves the thread's text.
#ifndef DAQMXSIM_OPS_H
#define DAQMXSIM_OPS_H

#include "sim_state.h"

#include <memory>
#include <mutex>
#include <string_view>

namespace daqmxsim {

using Held = std::unique_lock<std::mutex>;

// Tasks and their configuration (task_ops.cpp).
int32 op_create_task(Sim &s, const char *name, TaskHandle *handle);
int32 op_create_channels(Sim &s, TaskHandle handle, const char *list, const char *names, float64 min, float64 max,
                         int32 units);
int32 op_configure_clock(Sim &s, TaskHandle handle, const char *source, float64 rate, int32 edge, int32 mode,
                         uInt64 samps_per_chan);
int32 op_configure_buffer(Sim &s, TaskHandle handle, uInt32 samps_per_chan);
int32 op_register_done(Sim &s, TaskHandle handle, uInt32 options, DAQmxDoneEventCallbackPtr callback, void *data);
int32 op_clear(Sim &s, Held &held, TaskHandle handle);

// Writing and running (run_ops.cpp).
int32 op_write(Sim &s, Held &held, TaskHandle handle, int32 samps_per_chan, bool32 auto_start, float64 timeout,
               bool32 layout, const float64 *values, int32 *written, bool unscaled = false);
int32 op_start(Sim &s, TaskHandle handle);
int32 op_wait(Sim &s, Held &held, TaskHandle handle, float64 timeout);
int32 op_stop(Sim &s, TaskHandle handle);
int32 op_task_control(Sim &s, TaskHandle handle, int32 action);

// The task's state as the host may ask for it (state_ops.cpp).
int32 op_set_regen_mode(Sim &s, TaskHandle handle, int32 mode);
int32 op_space_available(Sim &s, TaskHandle handle, uInt32 *scans);
int32 op_total_generated(Sim &s, TaskHandle handle, uInt64 *scans);
int32 op_is_done(Sim &s, TaskHandle handle, bool32 *done);

// The driver and its devices (info_ops.cpp).
int32 op_error_string(int32 code, char *buffer, uInt32 size);
enum class VersionPart { Major, Minor };
int32 op_driver_version(VersionPart which, uInt32 *value);
int32 op_product_type(Sim &s, const char *device, char *buffer, uInt32 size);
int32 op_is_simulated(Sim &s, const char *device, bool32 *simulated);

// The device and the error text (device_ops.cpp).
int32 op_self_test(Sim &s, const char *device);
int32 op_reset_device(Sim &s, const char *device);
int32 op_error_info(char *buffer, uInt32 size);

// Shared by the operations: the invalid-task error and the running check,
// the device of a name (-200604 for NULL, -200220 for one the layout has
// not got), and copying a text into a caller's buffer (cut to fit; the
// size needed when the buffer is NULL or of size 0).
int32 invalid_task();
int32 refuse_while_running(const Task &task);
int32 find_device(const Sim &s, const char *name, const Device *&device);
int32 copy_text(std::string_view text, char *buffer, uInt32 size);

}  // namespace daqmxsim

#endif
