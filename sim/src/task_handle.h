// Task handles: values the simulator looks up, never pointers it follows.
// Each task gets the next serial of the process, and serials never repeat,
// not even across a reset: a handle kept by a late done callback or a host
// never names a newer task.
//
// On 64-bit builds a handle is 2^61 + 2^55 + serial: wider than 32 bits, so
// a host that cuts it to 32 bits fails here as it would on the real driver;
// positive as a signed number; and no address a process can use
// (non-canonical on x86-64, kernel half on AArch64 even with the top byte
// ignored). On 32-bit builds it is 2^30 + serial.
#ifndef DAQMXSIM_TASK_HANDLE_H
#define DAQMXSIM_TASK_HANDLE_H

#include "driver_api.h"

#include <cstdint>

namespace daqmxsim {

#if UINTPTR_MAX > 0xFFFFFFFFu
constexpr std::uintptr_t kHandleBase = 0x2080000000000000u;
#else
constexpr std::uintptr_t kHandleBase = 0x40000000u;
#endif
constexpr std::uint64_t kMaxSerial = ~kHandleBase & (kHandleBase - 1);

inline TaskHandle handle_of(std::uint64_t serial)
{
    return reinterpret_cast<TaskHandle>(kHandleBase + static_cast<std::uintptr_t>(serial));
}

// The serial a handle carries, 0 for a value that is no handle's.
inline std::uint64_t serial_of(TaskHandle handle)
{
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    return value > kHandleBase && value - kHandleBase <= kMaxSerial ? value - kHandleBase : 0;
}

// The trace names the tasks made since the simulator's start or reset #1,
// #2, ...: those with serials after `before`, up to `last`.
struct TraceNumbering {
    std::uint64_t before = 0;
    std::uint64_t last = 0;
};

}  // namespace daqmxsim

#endif
