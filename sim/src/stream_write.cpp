// Writes to a generation that does not regenerate: the output buffer is a
// ring that the host keeps filling while the generation empties it. A
// write that does not fit waits for space, in parts, within its timeout.
#include "error_text.h"
#include "generation.h"
#include "write_support.h"

#include <algorithm>
#include <chrono>

namespace daqmxsim {
namespace {

constexpr int32 kPastTheEnd = -200289;
constexpr int32 kNoSpaceYet = -200292;
constexpr int32 kUnderflow = -200290;

int32 generation_error(const Generation &g)
{
    if (g.capture_status != 0 && !g.ended) {
        set_thread_error(g.capture_text);
        return g.capture_status;
    }
    set_thread_error(g.error_text);
    return g.status;
}

// Why a write to generation `g` cannot go on, or 0 while it can.
int32 generation_gone(const Task &task, const Generation &g, const std::shared_ptr<Generation> &current)
{
    if (task.cleared)
        return invalid_task();
    if (current.get() != &g || g.cancelled)
        return g.status < 0 ? generation_error(g) : fail(kStatusWriteInterrupted, task.name);
    if (g.ended)
        return g.status < 0 ? generation_error(g) : fail(kPastTheEnd, task.name);
    return 0;
}

int32 refuse_past_the_end(const Task &task, const WriteArray &array)
{
    if (task.mode != DAQmx_Val_FiniteSamps || array.scans <= task.samps_per_chan - task.fill)
        return 0;
    return fail(kPastTheEnd, task.name,
                "Samples Requested: " + std::to_string(array.scans) +
                    "\nSamples Left to Write: " + std::to_string(task.samps_per_chan - task.fill));
}

// Copies scans first..first+count-1 of the array to the ring's rows from
// the task's fill on, in two parts where the ring wraps around.
std::int64_t copy_to_ring(Task &task, std::uint64_t ring, const WriteArray &array, std::uint64_t first,
                          std::uint64_t count)
{
    const std::size_t nch = task.channels.size();
    for (std::uint64_t done = 0; done < count;) {
        const std::uint64_t row = (task.fill + done) % ring;
        const std::uint64_t n = std::min(count - done, ring - row);
        const std::int64_t bad = copy_checked(task.buffer.data() + row * nch, array, first + done, n, task.channels);
        if (bad >= 0)
            return bad;
        done += n;
    }
    return -1;
}

int32 write_while_running(Sim &s, Held &held, const std::shared_ptr<Task> &task, const WriteArray &array,
                          float64 timeout, int32 *written)
{
    const std::shared_ptr<Generation> g = task->generation;
    const std::uint64_t ring = g->ring;
    const Clock::time_point deadline = deadline_of(timeout);
    const auto interrupted = [&] { return task->cleared || task->generation != g || g->ended || g->cancelled; };
    std::uint64_t done = 0;
    for (;;) {
        if (done == array.scans)
            return 0;
        if (const int32 status = generation_gone(*task, *g, task->generation))
            return status;
        // The clock ran the ring dry while nobody (not even the thread
        // that should end the generation) looked: nothing more is taken.
        if (ran_dry(*g, *task))
            return fail(kUnderflow, task->name);
        // A finite regenerating generation that has made all its scans
        // takes no more writes, as when it is over.
        const std::uint64_t made = generated_now(*g, *task);
        if (g->regen && !g->continuous && made >= scans_limit(*g))
            return refuse_while_running(*task);
        task->fill = write_position(*g, *task, made);
        const std::uint64_t n = std::min(array.scans - done, space_while_running(*g, *task, made));
        if (n > 0) {
            // Rows about to be overwritten hold generated scans not yet
            // captured, and the last scan generated, which the outputs hold.
            capture_generated(s, *task, *g, made);
            if (g->capture_status != 0)
                return generation_error(*g);  // it ends where its capture stopped
            if (made > 0) {
                const double *last = task->buffer.data() + ((made - 1) % ring) * task->channels.size();
                g->held_row.assign(last, last + task->channels.size());
                g->held_after = made;
            }
            reserve_scans(s, *task, std::min(task->fill + n, ring), std::min(task->fill, ring), ring);
            const std::int64_t bad = copy_to_ring(*task, ring, array, done, n);
            if (bad >= 0)
                return refuse_out_of_range(*task, array, bad);
            task->fill += n;
            done += n;
            if (written)
                *written = static_cast<int32>(done);
            if (write_moves_the_end(*g, *task))
                s.changed.notify_all();  // the generation's thread plans anew
            // At time scale 0 the clock has taken it already: room again.
            continue;
        }
        if (Clock::now() >= deadline)
            return fail(kNoSpaceYet, task->name,
                        "Samples Requested: " + std::to_string(array.scans) +
                            "\nSamples Written: " + std::to_string(done));
        // Wake when half the ring (or the rest of the write) is free, not
        // when all of it is: that is the moment it would run dry.
        const std::uint64_t wanted = std::min(array.scans - done, std::max<std::uint64_t>(1, ring / 2));
        // An armed generation frees no row before its edge, which wakes us.
        Clock::time_point wake = Clock::time_point::max();
        if (g->scale > 0 && !g->armed) {
            wake = time_of_scan(*g, task->fill - ring + wanted);
            if (wake != Clock::time_point::max())
                wake += std::chrono::microseconds(1);  // past the rounding of the clock's scan count
        }
        const Clock::time_point until = std::min(wake, deadline);
        if (until == Clock::time_point::max())
            s.changed.wait(held, interrupted);
        else
            s.changed.wait_until(held, until, interrupted);
    }
}

}  // namespace

int32 write_regenerating(Sim &s, Held &held, const std::shared_ptr<Task> &task, const WriteArray &array,
                         bool auto_start, float64 timeout, int32 *written)
{
    if (task->state != RunState::Running || !task->generation)
        return write_before_start(s, task, array, auto_start, written);
    if (array.scans == 0)
        return 0;
    return write_while_running(s, held, task, array, timeout, written);
}

int32 write_streaming(Sim &s, Held &held, const std::shared_ptr<Task> &task, const WriteArray &array,
                      bool auto_start, float64 timeout, int32 *written)
{
    if (task->state == RunState::Done && task->generation->status < 0)
        return generation_error(*task->generation);
    if (const int32 status = refuse_past_the_end(*task, array))
        return status;
    if (task->state == RunState::Idle)
        return write_before_start(s, task, array, auto_start, written);
    if (array.scans == 0)
        return 0;
    return write_while_running(s, held, task, array, timeout, written);
}

}  // namespace daqmxsim
