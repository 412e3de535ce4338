#include "sim_state.h"

#if !defined(_WIN32)
#include <pthread.h>
#endif

namespace daqmxsim {
namespace {

#if !defined(_WIN32)
// A process forked while a generation thread or a writer holds the lock
// would leave the child's copy locked for ever: the forking thread holds it
// while the process is copied, so that the child can make driver calls of
// its own. (The child has none of the parent's generation threads.)
void lock_before_fork() { sim().mutex.lock(); }
void unlock_after_fork() { sim().mutex.unlock(); }
#endif

Sim *make_state()
{
    Sim *state = new Sim;
#if !defined(_WIN32)
    pthread_atfork(lock_before_fork, unlock_after_fork, unlock_after_fork);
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
