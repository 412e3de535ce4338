#include "error_text.h"
#include "generation.h"
#include "ops.h"
#include "sample_copy.h"
#include "task_lifecycle.h"
#include "trace_format.h"

#include <chrono>
#include <limits>
#include <new>
#include <thread>

namespace daqmxsim {
namespace {

constexpr double kForeverSeconds = 1e9;  // a longer timeout waits as -1 does

bool valid_timeout(float64 timeout) { return timeout == DAQmx_Val_WaitInfinitely || timeout >= 0; }

int32 refuse_values(const Task &task, const float64 *values, std::int64_t index, std::uint64_t scans, bool by_scan)
{
    const std::uint64_t at = static_cast<std::uint64_t>(index);
    const std::uint64_t nch = task.channels.size();
    const Channel &c = task.channels[by_scan ? at % nch : at / scans];
    return fail(-200561, task.name,
                "Channel Name: " + chassis::channel_name(c.output) + "\nRequested Value: " +
                    trace_double(values[at]) + "\nMaximum Value: " + trace_double(c.max) +
                    "\nMinimum Value: " + trace_double(c.min));
}

int32 start(Sim &s, const std::shared_ptr<Task> &task)
{
    if (task->state != RunState::Idle)
        return refuse_while_running(*task);
    if (task->channels.empty())
        return fail(-200478, task->name);
    if (task->timed) {
        if (task->fill == 0)
            return fail(-200462, task->name);
        // Buffered generation needs two samples per channel at least.
        if (task->fill < 2 || (task->mode == DAQmx_Val_FiniteSamps && task->samps_per_chan < 2))
            return fail(-200609, task->name);
    }
    if (s.module_holder != 0 && s.module_holder != task->serial)
        return fail(-50103, task->name);
    if (task->timed)
        start_generation(s, task);
    task->state = RunState::Running;
    s.module_holder = task->serial;
    return 0;
}

int32 write_buffered(Sim &s, const std::shared_ptr<Task> &task, std::uint64_t scans, bool auto_start,
                     bool by_scan, const float64 *values, int32 *written)
{
    if (task->state != RunState::Idle)
        return refuse_while_running(*task);
    const std::uint64_t size = task->buffer_scans();
    if (size == 0)
        return fail(-200802, task->name);
    if (scans > size - task->fill)
        return fail(-200293, task->name,
                    "Samples Requested: " + std::to_string(scans) +
                        "\nSpace Available in Buffer: " + std::to_string(size - task->fill));
    const std::uint64_t nch = task->channels.size();
    const std::uint64_t max_values = std::numeric_limits<std::size_t>::max() / sizeof(double);
    if (task->fill + scans > max_values / nch)
        throw std::bad_alloc();
    const std::uint64_t limit = size > max_values / nch ? max_values : size * nch;
    s.buffers.reserve(task->buffer, (task->fill + scans) * nch, task->fill * nch, limit);
    const std::int64_t bad =
        copy_checked(task->buffer.data() + task->fill * nch, values, scans, task->channels, by_scan);
    if (bad >= 0)
        return refuse_values(*task, values, bad, scans, by_scan);
    task->fill += scans;
    if (written)
        *written = static_cast<int32>(scans);
    return auto_start ? start(s, task) : 0;
}

// A task without a sample clock: the values go to the outputs at once, all
// or nothing, and the outputs hold the last scan.
int32 write_immediate(Sim &s, const std::shared_ptr<Task> &task, std::uint64_t scans, bool auto_start,
                      bool by_scan, const float64 *values, int32 *written)
{
    const bool running = task->state == RunState::Running;
    if (!running && !auto_start)
        return fail(-200846, task->name);
    const std::int64_t bad = find_out_of_range(values, scans, task->channels, by_scan);
    if (bad >= 0)
        return refuse_values(*task, values, bad, scans, by_scan);
    // Started for this write only, the task needs the module as a start would.
    if (!running && s.module_holder != 0)
        return fail(-50103, task->name);
    if (scans > 0)
        for (std::size_t c = 0; c < task->channels.size(); ++c)
            s.outputs[task->channels[c].output] =
                values[by_scan ? (scans - 1) * task->channels.size() + c : c * scans + scans - 1];
    if (written)
        *written = static_cast<int32>(scans);
    return 0;
}

}  // namespace

int32 op_write(Sim &s, TaskHandle handle, int32 samps_per_chan, bool32 auto_start, float64 timeout, bool32 layout,
               const float64 *values, int32 *written)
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
    if (auto_start && task->done_callback)
        return fail(-200985, task->name);
    const auto scans = static_cast<std::uint64_t>(samps_per_chan);
    const bool by_scan = layout == DAQmx_Val_GroupByScanNumber;
    return task->timed ? write_buffered(s, task, scans, auto_start, by_scan, values, written)
                       : write_immediate(s, task, scans, auto_start, by_scan, values, written);
}

int32 op_start(Sim &s, TaskHandle handle)
{
    const auto task = s.tasks.find(handle);
    return task ? start(s, task) : invalid_task();
}

int32 op_wait(Sim &s, Held &held, TaskHandle handle, float64 timeout)
{
    const auto task = s.tasks.find(handle);
    if (!task)
        return invalid_task();
    if (!valid_timeout(timeout))
        return fail(-200453, task->name);
    // A task that never ran, or was stopped, is done as far as waiting goes.
    const std::shared_ptr<Generation> g = task->generation;
    if (!task->timed || !g || task->state == RunState::Idle)
        return 0;
    // The done callback's own wait would never end: its waiters are
    // released when it returns. It gets the generation's status at once.
    if (!g->released && g->callback_thread == std::this_thread::get_id())
        return g->status;
    const auto released = [&g] { return g->released; };
    if (timeout < 0 || timeout > kForeverSeconds)
        s.changed.wait(held, released);
    else if (!s.changed.wait_for(held, std::chrono::duration<double>(timeout), released))
        return fail(-200560, task->name);
    if (task->cleared)
        return invalid_task();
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

}  // namespace daqmxsim
