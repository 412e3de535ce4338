#include "generation.h"

#include "error_text.h"
#include "trace_format.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace daqmxsim {
namespace {

// Longer than this is waited for as if it never ended.
constexpr double kForeverSeconds = 1e9;

// Generation errors that get the driver's own text from a done#N rule.
constexpr std::int32_t kGenerationErrors[] = {-200290, -200018, -200016, -200621};

std::string injected_text(const FaultRule &rule, const std::string &task_name)
{
    std::string_view message;
    for (std::int32_t status : kGenerationErrors)
        if (status == rule.status)
            message = message_for(status);
    const std::string generic = injected_message(rule);
    return format_error(rule.status, message.empty() ? std::string_view(generic) : message, {}, task_name);
}

// When the generation ends by itself and how many scans it has made then.
struct Plan {
    bool ends;
    std::uint64_t scans;
    double seconds;
};

Plan plan(const Generation &g, const Task &task)
{
    if (g.injected < 0) {
        // A failure rule ends it part way: half of a finite generation, one
        // pass through the buffer of a continuous one.
        const std::uint64_t scans = g.continuous ? task.fill : g.scans / 2;
        return {true, scans, static_cast<double>(scans) / g.rate * g.scale};
    }
    if (g.continuous)
        return {false, 0, 0};
    return {true, g.scans, static_cast<double>(g.scans) / g.rate * g.scale};
}

std::uint64_t scans_until_now(const Generation &g, const Task &task)
{
    const Plan p = plan(g, task);
    if (g.scale == 0)
        return p.ends ? p.scans : task.fill;
    const double elapsed = std::chrono::duration<double>(Clock::now() - g.start).count();
    const double made = std::floor(elapsed / g.scale * g.rate);
    if (p.ends && made >= static_cast<double>(p.scans))
        return p.scans;
    return made > 0 ? static_cast<std::uint64_t>(made) : 0;
}

void account(Sim &s, Task &task, Generation &g, std::uint64_t scans)
{
    g.ended = true;
    if (scans == 0 || task.fill == 0)
        return;
    const std::size_t nch = task.channels.size();
    int outputs[chassis::kOutputs];
    for (std::size_t c = 0; c < nch; ++c)
        outputs[c] = task.channels[c].output;
    s.write_capture(g.rate, scans, {task.buffer.data(), task.fill, outputs, nch, s.outputs});
    const double *last = task.buffer.data() + ((scans - 1) % task.fill) * nch;
    for (std::size_t c = 0; c < nch; ++c)
        s.outputs[outputs[c]] = last[c];
}

void run_to_end(Sim &s, std::unique_lock<std::mutex> &held, Task &task, Generation &g)
{
    const Plan p = plan(g, task);
    const auto cancelled = [&g] { return g.cancelled; };
    if (!p.ends || p.seconds > kForeverSeconds)
        s.changed.wait(held, cancelled);
    else
        s.changed.wait_until(held,
                             g.start + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(p.seconds)),
                             cancelled);
    if (g.cancelled)
        return;
    account(s, task, g, p.scans);
    g.status = g.injected;
    g.error_text = g.injected_text;
    task.state = RunState::Done;
    if (s.trace.enabled())
        s.write_trace("done(" + trace_handle(task.handle(), s.tasks.numbering()) + ", " + std::to_string(g.status) +
                      ")");
    const DAQmxDoneEventCallbackPtr callback = task.done_callback;
    void *const data = task.done_data;
    g.callback_thread = std::this_thread::get_id();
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
}

void run(std::shared_ptr<Task> task, std::shared_ptr<Generation> generation)
{
    Sim &s = sim();
    std::unique_lock<std::mutex> held(s.mutex, std::defer_lock);
    try {
        held.lock();
        run_to_end(s, held, *task, *generation);
    } catch (...) {
        // Nothing may keep the waiters blocked for ever.
        if (!held.owns_lock())
            held.lock();
        generation->ended = true;
    }
    generation->released = true;
    s.changed.notify_all();
}

}  // namespace

void start_generation(Sim &s, const std::shared_ptr<Task> &task)
{
    const std::uint64_t number = s.generations + 1;
    auto g = std::make_shared<Generation>();
    g->rate = task->rate;
    g->continuous = task->mode == DAQmx_Val_ContSamps;
    g->scans = task->samps_per_chan;
    g->scale = s.settings.time_scale();
    if (const FaultRule *rule = s.faults.match(Fn::Done, number)) {
        g->injected = rule->status;
        g->injected_text = injected_text(*rule, task->name);
    }
    g->start = Clock::now();
    std::thread(run, task, g).detach();
    s.generations = number;
    task->generation = std::move(g);
}

void cancel_generation(Sim &s, Task &task, std::int32_t status, std::string text)
{
    if (!task.generation || task.generation->ended)
        return;
    Generation &g = *task.generation;
    account(s, task, g, scans_until_now(g, task));
    g.cancelled = true;
    g.released = true;
    g.status = status;
    g.error_text = std::move(text);
    s.changed.notify_all();
}

}  // namespace daqmxsim
