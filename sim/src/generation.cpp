#include "generation.h"

#include "capture_pieces.h"
#include "error_text.h"
#include "every_n_event.h"
#include "triggers.h"
#include "trace_format.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace daqmxsim {
namespace {

constexpr std::int32_t kUnderflow = -200290;

// Below time scale 1 a stream's buffer lasts at least this long in real
// time: however fast the simulation runs, a host that keeps up in real
// time with the buffer the driver gave it does not run dry.
constexpr double kStreamBufferFloorSeconds = 0.5;

// The time scale a generation runs at: the setting's, except that a
// stream's buffer of `ring` scans drains in no less than the floor (and
// never slower than real time on that account).
double scale_of(double setting, const Generation &g)
{
    if (g.regen || setting <= 0 || setting >= 1 || g.ring == 0)
        return setting;
    const double floor = kStreamBufferFloorSeconds * g.rate / static_cast<double>(g.ring);
    return std::min(1.0, std::max(setting, floor));
}

// Generation errors that get the driver's own text from a done#N rule.
constexpr std::int32_t kGenerationErrors[] = {kUnderflow, -200018, -200016, -200621};

std::string injected_text(const FaultRule &rule, const std::string &task_name)
{
    std::string_view message;
    for (std::int32_t status : kGenerationErrors)
        if (status == rule.status)
            message = message_for(status);
    const std::string generic = injected_message(rule);
    return format_error(rule.status, message.empty() ? std::string_view(generic) : message, {}, task_name);
}

std::uint64_t limit_of(const Generation &g) { return scans_limit(g); }

// Where the generation ends if the host writes nothing more, and how.
struct End {
    bool ends;
    std::uint64_t scans;
    std::int32_t status;
};

// The status of an end before the host's: a failed capture's, or a rule's.
std::int32_t early_status(const Generation &g) { return g.capture_status != 0 ? g.capture_status : g.injected; }

End planned_end(const Generation &g, const Task &task)
{
    const std::uint64_t limit = limit_of(g);
    if (g.regen)
        return {limit != UINT64_MAX, limit, early_status(g)};
    if (task.fill >= limit)
        return {true, limit, early_status(g)};
    // The ring runs dry; at time scale 0 the clock waits for the writer.
    if (g.scale == 0)
        return {false, 0, 0};
    return {true, task.fill, kUnderflow};
}

const double *row_of(const Task &task, const Generation &g, std::uint64_t scan)
{
    return task.buffer.data() + (scan % g.ring) * task.channels.size();
}

void account(Sim &s, Task &task, Generation &g, std::uint64_t scans)
{
    capture_generated(s, task, g, scans);
    // A capture that failed ends the generation at its last scan captured.
    if (g.capture_status != 0)
        scans = std::min(scans, g.captured);
    g.generated = scans;
    g.ended = true;
    if (scans == 0 || task.fill == 0)
        return;
    const double *last = g.held_after == scans && !g.held_row.empty() ? g.held_row.data() : row_of(task, g, scans - 1);
    for (std::size_t c = 0; c < task.channels.size(); ++c)
        s.outputs[task.channels[c].output] = last[c];
}

void record_row(Sim &s, const Task &task, const Generation &g, Clock::time_point end)
{
    if (s.timeline.enabled())
        s.write_timeline(task.serial - s.tasks.numbering().before, s.seconds_at(g.start),
                         s.seconds_at(end), g.generated, g.status, task.channels.size());
}

void run_to_end(Sim &s, std::unique_lock<std::mutex> &held, Task &task, Generation &g, GenerationThread &self)
{
    End end{};
    Clock::time_point at{};
    for (;;) {
        if (g.cancelled)
            return;
        if (g.armed) {
            wait_while_armed(s, held, g);
            continue;
        }
        end = planned_end(g, task);
        const std::uint64_t seen = task.fill;
        // A failed capture moves the end to its last scan captured (stop_at).
        const std::uint64_t stop_seen = g.stop_at;
        const bool in_pieces = g.piece_scans > 0;
        const auto changed = [&] {
            return g.cancelled || task.fill != seen || g.stop_at != stop_seen || (g.piece_scans > 0) != in_pieces;
        };
        at = end.ends && g.scale > 0 ? time_of_scan(g, end.scans) : Clock::now();
        const bool at_end = end.ends && at != Clock::time_point::max() && Clock::now() >= at;
        // A regenerating generation's capture, a piece at a time, and all
        // of it by its end.
        const std::uint64_t piece = piece_due(g, clock_count(g, task), at_end, end.scans);
        // Every-N events come as their scans are generated, and all those
        // due by the end before it.
        const std::uint64_t event = next_every_n_scan(task, g);
        if (event != UINT64_MAX &&
            (event <= generated_now(g, task) || (at_end && piece == 0 && event <= end.scans))) {
            call_every_n(s, held, task, g, self);
            continue;
        }
        if (piece != 0) {
            write_piece(s, held, task, g, piece);
            continue;
        }
        if (at_end)
            break;
        Clock::time_point wake = end.ends ? at : Clock::time_point::max();
        const Clock::time_point event_at = event != UINT64_MAX && g.scale > 0 ? time_of_scan(g, event) : wake;
        if (event_at < wake)
            wake = event_at + std::chrono::microseconds(1);  // past the rounding of the clock's scan count
        if (g.piece_scans > 0 && g.scale > 0)
            wake = std::min(wake, next_piece_at(g));
        if (wake == Clock::time_point::max())
            s.changed.wait(held, changed);
        else
            s.changed.wait_until(held, wake, changed);
    }
    account(s, task, g, end.scans);
    g.status = g.capture_status != 0 ? g.capture_status : end.status;
    g.error_text = g.capture_status != 0 ? g.capture_text
                   : end.status == g.injected ? g.injected_text
                                              : format_error(kUnderflow, message_for(kUnderflow), {}, task.name);
    task.state = RunState::Done;
    if (s.trace.enabled())
        s.write_trace("done(" + trace_handle(task.handle(), s.tasks.numbering()) + ", " + std::to_string(g.status) +
                      ")");
    record_row(s, task, g, at);
    // A writer waiting for space learns that there is no more to write.
    s.changed.notify_all();
    const DAQmxDoneEventCallbackPtr callback = task.done_callback;
    void *const data = task.done_data;
    g.callback_thread = std::this_thread::get_id();
    self.state = GenerationThread::State::InCallback;
    held.unlock();
    // A done callback that fetches the error text on this thread gets the
    // generation's.
    if (g.status != 0)
        set_thread_error(g.error_text);
    if (callback) {
        try {
            callback(task.handle(), g.status, data);
        } catch (...) {
            // A host's exception must not end the process on our thread.
        }
    }
    held.lock();
    self.state = GenerationThread::State::Running;
}

void run(std::shared_ptr<Task> task, std::shared_ptr<Generation> generation, GenerationThread *self)
{
    Sim &s = sim();
    std::unique_lock<std::mutex> held(s.mutex, std::defer_lock);
    try {
        held.lock();
        run_to_end(s, held, *task, *generation, *self);
    } catch (...) {
        // Nothing may keep the waiters blocked for ever.
        if (!held.owns_lock())
            held.lock();
        generation->ended = true;
    }
    generation->released = true;
    // Done with the state: from here the thread only returns.
    task.reset();
    generation.reset();
    s.threads.finish(*self);
    s.changed.notify_all();
}

}  // namespace

std::uint64_t generated_now(const Generation &g, const Task &task)
{
    if (g.ended)
        return g.generated;
    if (g.armed)
        return 0;
    const std::uint64_t made = clock_count(g, task);
    // A capture in pieces holds the count within a piece of it.
    return g.piece_scans > 0 && made > g.captured + g.piece_scans ? g.captured + g.piece_scans : made;
}

std::uint64_t clock_count(const Generation &g, const Task &task)
{
    if (g.armed)
        return 0;
    const std::uint64_t limit = limit_of(g);
    if (g.scale == 0) {
        if (g.regen)  // a continuous generation makes one pass before a stop
            return limit == UINT64_MAX ? task.fill : limit;
        return std::min(task.fill, limit);
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - g.start).count();
    const double made = std::floor(elapsed / g.scale * g.rate);
    const std::uint64_t by_clock =
        made >= 18446744073709551615.0 ? UINT64_MAX : made > 0 ? static_cast<std::uint64_t>(made) : 0;
    return std::min({by_clock, limit, g.regen ? UINT64_MAX : task.fill});
}

std::uint64_t scans_limit(const Generation &g) { return std::min(g.continuous ? UINT64_MAX : g.scans, g.stop_at); }

std::uint64_t write_position(const Generation &g, const Task &task, std::uint64_t made)
{
    if (!g.regen || task.fill >= made)
        return task.fill;
    return task.fill + (made - task.fill + g.ring - 1) / g.ring * g.ring;
}

std::uint64_t space_while_running(const Generation &g, const Task &task, std::uint64_t made)
{
    return g.ring - std::min(g.ring, write_position(g, task, made) - made);
}

bool ran_dry(const Generation &g, const Task &task)
{
    if (g.regen || g.scale == 0 || g.ended || g.armed || task.fill >= limit_of(g))
        return false;
    const Clock::time_point dry = time_of_scan(g, task.fill);
    return dry != Clock::time_point::max() && Clock::now() >= dry;
}

Clock::time_point deadline_of(double timeout)
{
    if (waits_forever(timeout))
        return Clock::time_point::max();
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout));
}

bool wait_for_release(Sim &s, std::unique_lock<std::mutex> &held, const Generation &g, bool wakes,
                      Clock::time_point deadline)
{
    for (;;) {
        const bool quietly = g.released && g.unheard && !wakes;
        if (g.released && (!quietly || Clock::now() >= g.own_end))
            return true;
        if (Clock::now() >= deadline)
            return false;
        const Clock::time_point until = quietly ? std::min(deadline, g.own_end) : deadline;
        if (until == Clock::time_point::max())
            s.changed.wait(held);
        else
            s.changed.wait_until(held, until);
    }
}

bool write_moves_the_end(const Generation &g, const Task &task)
{
    // At time scale 0 a write also makes every-N events due.
    return g.scale > 0 || task.fill >= limit_of(g) || task.every_n_callback;
}

Clock::time_point time_of_scan(const Generation &g, std::uint64_t scans)
{
    const double seconds = static_cast<double>(scans) / g.rate * g.scale;
    if (!(seconds <= kForeverSeconds))
        return Clock::time_point::max();
    return g.start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

void capture_generated(Sim &s, const Task &task, Generation &g, std::uint64_t scans)
{
    if (scans <= g.captured || g.capture_status != 0)
        return;
    const std::uint64_t rows = g.ring;
    const std::size_t nch = task.channels.size();
    if (rows > 0 && s.capture.active()) {
        const Appended appended =
            s.write_capture(g.rate, scans - g.captured, {task.buffer.data(), rows, g.captured % rows, nch});
        if (!appended.ok)
            return note_capture_failure(s, task, g, g.captured, appended);
    }
    g.captured = scans;
}

void start_generation(Sim &s, const std::shared_ptr<Task> &task)
{
    const std::uint64_t number = s.generations + 1;
    auto g = std::make_shared<Generation>();
    g->rate = task->rate;
    g->continuous = task->mode == DAQmx_Val_ContSamps;
    g->scans = task->samps_per_chan;
    g->regen = task->regen;
    g->ring = task->regen ? task->fill : task->buffer_scans();
    g->held_row.reserve(task->channels.size());  // so that no write allocates
    g->scale = scale_of(s.settings.time_scale(), *g);
    if (g->regen && s.capture.active()) {
        g->piece_scans = piece_scans_for(task->channels.size());
        g->piece.reserve(g->piece_scans * task->channels.size());
    }
    if (const FaultRule *rule = s.faults.match(Fn::Done, number)) {
        g->injected = rule->status;
        g->injected_text = injected_text(*rule, task->name);
        // Without @SAMPLES: half of a finite generation, one pass through
        // the buffer of a continuous one.
        if (rule->status < 0)
            g->stop_at = rule->at_given ? rule->at_scans : !g->continuous ? g->scans / 2 : g->ring;
    }
    g->start = Clock::now();
    if (task->triggered)
        arm(s, *task, *g);
    GenerationThread &thread = s.threads.add();
    thread.task = task->serial;
    try {
        thread.thread = std::thread(run, task, g, &thread);
    } catch (...) {
        s.threads.remove_last();
        throw;
    }
    s.generations = number;
    task->generation = std::move(g);
}

void cancel_generation(Sim &s, Task &task, std::int32_t status, std::string text)
{
    if (!task.generation || task.generation->ended)
        return;
    Generation &g = *task.generation;
    // With what the host has written by now; an armed one would never
    // have ended by itself.
    const End end = planned_end(g, task);
    g.own_end = g.armed || !end.ends ? Clock::time_point::max()
                : g.scale > 0        ? time_of_scan(g, end.scans)
                                     : Clock::now();
    g.unheard = status == 0;
    g.cancelled = true;
    g.status = status;
    g.error_text = std::move(text);
    if (g.armed) {
        // It generated nothing: no capture, no timeline row.
        g.ended = true;
    } else {
        account(s, task, g, generated_now(g, task));
        if (g.capture_status != 0) {
            g.status = g.capture_status;
            g.error_text = g.capture_text;
        }
        record_row(s, task, g, Clock::now());
    }
    g.released = true;
    s.changed.notify_all();
}

}  // namespace daqmxsim
