#include "error_text.h"
#include "generation.h"
#include "ops.h"
#include "routes.h"
#include "sample_copy.h"
#include "task_lifecycle.h"
#include "task_rules.h"
#include "trace_format.h"
#include "write_support.h"

#include <chrono>
#include <limits>
#include <new>
#include <thread>

namespace daqmxsim {
namespace {


// NaN fails both comparisons, so it is refused like a negative timeout.
bool valid_timeout(float64 timeout) { return timeout == DAQmx_Val_WaitInfinitely || timeout >= 0; }

// A task without a sample clock: the values go to the outputs at once, all
// or nothing, and the outputs hold the last scan.
int32 write_immediate(Sim &s, const std::shared_ptr<Task> &task, const WriteArray &array, bool auto_start,
                      int32 *written)
{
    const bool running = task->state == RunState::Running;
    if (!running && !auto_start)
        return fail(-200846, task->name);
    const std::uint64_t scans = array.scans;
    const std::int64_t bad = find_out_of_range(array, 0, scans, task->channels);
    if (bad >= 0)
        return refuse_out_of_range(*task, array, bad);
    // Started for this write only, the task is checked as a start checks
    // it: its routes (a start trigger it cannot have), then its modules.
    if (!running) {
        if (const int32 status = check_routes(s.layout, *task))
            return status;
        if (const int32 status = check_resources(s, *task))
            return status;
    }
    const std::size_t nch = task->channels.size();
    if (scans > 0)
        for (std::size_t c = 0; c < nch; ++c)
            s.outputs[task->channels[c].output] =
                array.values[array.by_scan ? (scans - 1) * nch + c : c * scans + scans - 1];
    if (written)
        *written = static_cast<int32>(scans);
    return 0;
}

// Verify, commit and reserve check what a start would, short of starting.
int32 check_startable(Sim &s, const Task &task, bool resources_too)
{
    if (task.state != RunState::Idle)
        return 0;  // a running task is past these states already
    if (task.channels.empty())
        return fail(-200478, task.name);
    if (task.timed)
        if (const int32 status = check_rate(s.layout, task, task.requested_rate))
            return status;
    if (!resources_too)
        return 0;
    // A commit routes the task's signals.
    if (const int32 status = check_routes(s.layout, task))
        return status;
    return check_resources(s, task);
}

}  // namespace

int32 refuse_out_of_range(const Task &task, const WriteArray &array, std::int64_t index)
{
    const std::uint64_t at = static_cast<std::uint64_t>(index);
    const std::uint64_t nch = task.channels.size();
    const Channel &c = task.channels[array.by_scan ? at % nch : at / array.scans];
    return fail(-200561, task.name,
                "Channel Name: " + c.physical + "\nRequested Value: " +
                    trace_double(array.values[at]) + "\nMaximum Value: " + trace_double(c.max) +
                    "\nMinimum Value: " + trace_double(c.min));
}

// Turns scans into values for the buffer pool. The task must have a channel, as the checks divide
// by their number. They divide rather than multiply so that they cannot overflow themselves: too
// many rows throw, while too high a limit is merely capped, since it only guides growth.
void reserve_scans(Sim &s, Task &task, std::uint64_t rows, std::uint64_t kept, std::uint64_t limit)
{
    const std::uint64_t nch = task.channels.size();
    const std::uint64_t max_values = std::numeric_limits<std::size_t>::max() / sizeof(double);
    if (rows > max_values / nch)
        throw std::bad_alloc();
    s.buffers.reserve(task.buffer, rows * nch, kept * nch, limit > max_values / nch ? max_values : limit * nch);
}

int32 write_before_start(Sim &s, const std::shared_ptr<Task> &task, const WriteArray &array, bool auto_start,
                     int32 *written)
{
    if (task->state != RunState::Idle)
        return refuse_while_running(*task);
    const std::uint64_t size = task->buffer_scans();
    if (size == 0)
        return fail(-200802, task->name);
    const std::uint64_t scans = array.scans;
    if (scans > size - task->fill)
        return fail(-200293, task->name,
                    "Samples Requested: " + std::to_string(scans) +
                        "\nSpace Available in Buffer: " + std::to_string(size - task->fill));
    // The first write after a stop replaces what the stop kept, from its
    // first row: even one refused for a value out of range has written
    // over it (checking first would read every block twice).
    task->kept = 0;
    reserve_scans(s, *task, task->fill + scans, task->fill, size);
    const std::int64_t bad =
        copy_checked(task->buffer.data() + task->fill * task->channels.size(), array, 0, scans, task->channels);
    if (bad >= 0)
        return refuse_out_of_range(*task, array, bad);
    task->fill += scans;
    if (written)
        *written = static_cast<int32>(scans);
    return auto_start ? start_task(s, task) : 0;
}

int32 start_task(Sim &s, const std::shared_ptr<Task> &task)
{
    if (task->state != RunState::Idle)
        return refuse_while_running(*task);
    if (task->channels.empty())
        return fail(-200478, task->name);
    if (const int32 status = check_routes(s.layout, *task))
        return status;
    // Without a write since the stop, the buffer the stop kept plays again.
    const std::uint64_t written = task->fill > 0 ? task->fill : task->kept;
    if (task->timed) {
        // Channels added after the clock may lower the most rate.
        if (const int32 status = check_rate(s.layout, *task, task->requested_rate))
            return status;
        if (written == 0)
            return fail(-200462, task->name);
        // Buffered generation needs two samples per channel at least.
        if (written < 2 || (task->mode == DAQmx_Val_FiniteSamps && task->samps_per_chan < 2))
            return fail(-200609, task->name);
    }
    if (const int32 status = check_resources(s, *task))
        return status;
    if (task->timed) {
        const std::uint64_t before = task->fill;
        task->fill = written;
        try {
            start_generation(s, task);
        } catch (...) {
            task->fill = before;
            throw;
        }
        task->kept = 0;
    }
    task->state = RunState::Running;
    task->abort_status = 0;
    task->abort_text.clear();
    return 0;
}

int32 op_write(Sim &s, Held &held, TaskHandle handle, int32 samps_per_chan, bool32 auto_start, float64 timeout,
               bool32 layout, const float64 *values, int32 *written, bool unscaled)
{
    // The driver reports what it wrote, so a refused write reports 0.
    if (written)
        *written = 0;
    const auto task = s.tasks.find(handle);
    if (!task)
        return invalid_task();
    if (!values)
        return fail(-200604, task->name);
    if (samps_per_chan < 0)
        return fail(-200077, task->name, "Parameter: numSampsPerChan\nRequested Value: " +
                                             std::to_string(samps_per_chan));
    if (layout != DAQmx_Val_GroupByChannel && layout != DAQmx_Val_GroupByScanNumber)
        return fail(-200077, task->name, "Parameter: dataLayout\nRequested Value: " + std::to_string(layout));
    if (!valid_timeout(timeout))
        return fail(-200453, task->name);
    if (task->channels.empty())
        return fail(-200478, task->name);
    if (auto_start && (task->done_callback || task->every_n_callback))
        return fail(-200985, task->name);
    const WriteArray array{values, static_cast<std::uint64_t>(samps_per_chan),
                           layout == DAQmx_Val_GroupByScanNumber, unscaled};
    if (!task->timed)
        return write_immediate(s, task, array, auto_start, written);
    if (!task->regen)
        return write_streaming(s, held, task, array, auto_start, timeout, written);
    return write_regenerating(s, held, task, array, auto_start, timeout, written);
}

int32 op_start(Sim &s, TaskHandle handle)
{
    const auto task = s.tasks.find(handle);
    return task ? start_task(s, task) : invalid_task();
}

int32 op_wait(Sim &s, Held &held, TaskHandle handle, float64 timeout)
{
    const auto task = s.tasks.find(handle);
    if (!task)
        return invalid_task();
    if (!valid_timeout(timeout))
        return fail(-200453, task->name);
    if (task->abort_status != 0) {
        set_thread_error(task->abort_text);
        return task->abort_status;
    }
    // A task that never ran, or was stopped, is done as far as waiting goes.
    const std::shared_ptr<Generation> g = task->generation;
    if (!task->timed || !g || task->state == RunState::Idle)
        return 0;
    // The done callback's own wait would never end: its waiters are
    // released when it returns. It gets the generation's status at once.
    if (!g->released && g->callback_thread == std::this_thread::get_id())
        return g->status;
    const bool released = wait_for_release(s, held, *g, s.settings.wait_wakes(), deadline_of(timeout));
    // A task cleared meanwhile is gone, even for a wait that timed out.
    if (task->cleared)
        return invalid_task();
    if (!released)
        return fail(-200560, task->name);
    if (g->status != 0)
        set_thread_error(g->error_text);
    return g->status;
}

int32 op_stop(Sim &s, TaskHandle handle)
{
    const auto task = s.tasks.find(handle);
    if (!task)
        return invalid_task();
    halt_task(s, *task);
    return 0;
}

int32 op_task_control(Sim &s, TaskHandle handle, int32 action)
{
    const auto task = s.tasks.find(handle);
    if (!task)
        return invalid_task();
    switch (action) {
    case DAQmx_Val_Task_Start:
        return start_task(s, task);
    case DAQmx_Val_Task_Stop:
    case DAQmx_Val_Task_Abort:
        // The simulator has nothing to finish gracefully: both go to idle.
        halt_task(s, *task);
        return 0;
    case DAQmx_Val_Task_Verify:
        return check_startable(s, *task, false);
    case DAQmx_Val_Task_Commit:
    case DAQmx_Val_Task_Reserve:
        // Modules and timing engines are taken only by a start; these
        // check they are free.
        return check_startable(s, *task, true);
    case DAQmx_Val_Task_Unreserve:
        return task->state == RunState::Idle ? 0 : refuse_while_running(*task);
    default:
        return fail(-200077, task->name, "Parameter: action\nRequested Value: " + std::to_string(action));
    }
}

}  // namespace daqmxsim
