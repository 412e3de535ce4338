// What the two buffered writers share: a refusal that names the value out
// of range, and room in the task's sample memory.
#ifndef DAQMXSIM_WRITE_SUPPORT_H
#define DAQMXSIM_WRITE_SUPPORT_H

#include "ops.h"
#include "sample_copy.h"

#include <cstdint>

namespace daqmxsim {

// -200561 for value `index` of the caller's array.
int32 refuse_out_of_range(const Task &task, const WriteArray &array, std::int64_t index);

// Room for `rows` scans in the task's buffer, keeping the first `kept`;
// grows towards `limit` scans at once. Throws std::bad_alloc.
void reserve_scans(Sim &s, Task &task, std::uint64_t rows, std::uint64_t kept, std::uint64_t limit);

// A write before the start: at most one buffer's worth, all or nothing
// (run_ops.cpp).
int32 write_before_start(Sim &s, const std::shared_ptr<Task> &task, const WriteArray &array, bool auto_start,
                         int32 *written);

// Starts the task, as DAQmxStartTask does.
int32 start_task(Sim &s, const std::shared_ptr<Task> &task);

// A write to a task that does not allow regeneration (stream_write.cpp):
// before the start at most one buffer's worth, while it runs as space
// frees, within the timeout.
int32 write_streaming(Sim &s, Held &held, const std::shared_ptr<Task> &task, const WriteArray &array,
                      bool auto_start, float64 timeout, int32 *written);

// A write to a task that regenerates: before the start as
// write_before_start; while it runs into the rows the generation has
// passed since they were last written, from the write position on, waiting
// for them within the timeout (stream_write.cpp).
int32 write_regenerating(Sim &s, Held &held, const std::shared_ptr<Task> &task, const WriteArray &array,
                         bool auto_start, float64 timeout, int32 *written);

}  // namespace daqmxsim

#endif
