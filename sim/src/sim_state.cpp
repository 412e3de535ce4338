#include "sim_state.h"

#if !defined(_WIN32)
#include <pthread.h>
#endif

namespace daqmxsim {
namespace {

#if !defined(_WIN32)
// A process forked while a generation thread or a writer holds a lock
// would leave the child's copy locked for ever: the forking thread holds
// the simulator's lock and the capture's (in that order) while the process
// is copied, so that the child can make driver calls of its own.
void lock_before_fork()
{
    Sim &s = sim();
    s.mutex.lock();
    s.capture.lock_for_fork();
}

void unlock_after_fork()
{
    Sim &s = sim();
    s.capture.unlock_after_fork();
    s.mutex.unlock();
}

// The child has none of the parent's threads: no generation runs there,
// no callback is under way and no reset either. The parent's generations
// are over in the child, as an abort would end them but quietly: the
// capture and the timeline are the parent's files, and get nothing of the
// child's copies. Its own calls, a clear and a reset then wait for nothing.
void unlock_in_child()
{
    Sim &s = sim();
    s.threads.forget_after_fork();
    s.resetting = 0;
    for (const auto &entry : s.tasks.all()) {
        Task &task = *entry.second;
        task.every_n_thread = std::thread::id();
        Generation *g = task.generation.get();
        if (!g || g->released)
            continue;
        g->cancelled = g->ended = g->released = true;
        g->armed = g->unheard = false;
        if (task.state == RunState::Running) {
            task.state = RunState::Idle;
            task.fill = task.kept = 0;
        }
    }
    unlock_after_fork();
}
#endif

Sim *make_state()
{
    Sim *state = new Sim;
#if !defined(_WIN32)
    pthread_atfork(lock_before_fork, unlock_after_fork, unlock_in_child);
#endif
    return state;
}

}  // namespace

Sim &sim()
{
    // Deliberately leaked: generation threads may outlive static destruction.
    static Sim *const state = make_state();
    return *state;
}

std::unique_lock<std::mutex> Sim::lock()
{
    std::unique_lock<std::mutex> held(mutex);
    if (!environment_read) {
        environment_read = true;
        read_environment(*this);
    }
    return held;
}

void Sim::write_trace(const std::string &line)
{
    std::string why;
    if (!trace.write(line, why))
        settings.set_problem(Setting::Trace, "Simulated driver: " + why + ".");
}

Appended Sim::write_capture(double rate, std::uint64_t scans, const CaptureSource &source)
{
    Appended appended = capture.append(rate, scans, source);
    capture_written(appended);
    return appended;
}

void Sim::capture_written(const Appended &appended)
{
    // A capture at its limit is no setting that cannot be used: only the
    // generation that would pass it ends.
    if (!appended.ok && !appended.over_limit)
        settings.set_problem(Setting::Capture, "Simulated driver: " + appended.why + ".");
}

void Sim::write_timeline(std::uint64_t task, double start, double end, std::uint64_t scans, std::int32_t status,
                         std::size_t channels)
{
    std::string why;
    if (!timeline.row(task, start, end, scans, status, channels, why))
        settings.set_problem(Setting::Timeline, "Simulated driver: " + why + ".");
}

void Sim::use_layout(Layout devices)
{
    layout = std::move(devices);
    outputs.assign(layout.output_count(), 0.0);
}

}  // namespace daqmxsim
