// The control API: the simulator's stand-in for the driver's configuration
// utility, for tests in the same process.
#include "daqmxsim.h"

#include "capture_pieces.h"
#include "sim_state.h"
#include "task_lifecycle.h"
#include "triggers.h"

#include <algorithm>
#include <vector>

using namespace daqmxsim;

namespace {

// Runs a body with the simulator's lock held and returns its result. Any exception becomes -1,
// because none may leave the C functions that call this. The lock is released when the body
// returns, so a body must copy out what it needs.
template <class Body>
int control_call(Body &&body) noexcept
{
    try {
        Sim &s = sim();
        const auto held = s.lock();
        return body(s);
    } catch (...) {
        return -1;
    }
}

// Lets a C caller pass NULL with the same effect as an empty path.
const char *or_empty(const char *text) { return text ? text : ""; }

// A setting of one value: a valid one is taken and puts a problem the
// environment gave it right; any other is refused, the old value kept.
template <class Value>
int set_value(Setting setting, bool valid, void (Settings::*set)(Value), Value value)
{
    return control_call([=](Sim &s) {
        if (!valid)
            return -1;
        (s.settings.*set)(value);
        s.settings.clear_problem(setting);
        return 0;
    });
}

// One of the sample memory's accounts; 0 when the state cannot be reached.
unsigned long long sample_bytes(unsigned long long (BufferPool::*account)() const) noexcept
{
    // Set before the call and written only by the body, so it is still 0 if reaching the state or
    // taking the lock throws. The status of control_call can therefore be ignored, but a caller
    // cannot tell that failure from a true zero.
    unsigned long long bytes = 0;
    control_call([&bytes, account](Sim &s) {
        bytes = (s.buffers.*account)();
        return 0;
    });
    return bytes;
}

// What a reset does under the lock: every task aborted and forgotten
// without done events (and every waiter released, on the strictest driver
// too), every output at 0 V, the counts and the rules gone, the calls
// sleeping on their way woken, while a ResetUnderWay counts it.
void forget_everything(Sim &s)
{
    std::vector<std::shared_ptr<Task>> tasks;
    for (const auto &entry : s.tasks.all())
        tasks.push_back(entry.second);
    ++s.resets;
    s.reset_signal.notify_all();
    for (const auto &task : tasks) {
        retire_task(s, *task);
        if (task->generation)
            task->generation->unheard = false;
    }
    s.buffers.drop_spare();
    s.tasks.restart();
    std::fill(s.outputs.begin(), s.outputs.end(), 0.0);
    s.generations = 0;
    s.faults.restart_counts();
    s.faults.drop_rules();
    s.settings.clear_problem(Setting::Fail);
}

// A reset under way, from before it forgets everything until its threads
// have settled: no call sleeps meanwhile. Counted, for one may come from a
// callback that another one waits for.
class ResetUnderWay {
public:
    explicit ResetUnderWay(Sim &s) : s_(s) { ++s_.resetting; }
    ~ResetUnderWay() { --s_.resetting; }
    ResetUnderWay(const ResetUnderWay &) = delete;
    ResetUnderWay &operator=(const ResetUnderWay &) = delete;

private:
    Sim &s_;
};

}  // namespace

extern "C" {

DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_reset(void)
{
    try {
        Sim &s = sim();
        auto held = s.lock();
        const ResetUnderWay under_way(s);
        forget_everything(s);
        // The generations just ended wind down before the reset returns.
        s.threads.settle(held, s.changed);
        return 0;
    } catch (...) {
        return -1;
    }
}

DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_set_devices(const char *devices)
{
    try {
        Sim &s = sim();
        auto held = s.lock();
        const ResetUnderWay under_way(s);
        forget_everything(s);
        // Before the settle lets other threads in: no task of the old
        // devices is left, and any new one is made on the new.
        const bool installed = install_devices(s, devices, "daqmxsim_set_devices");
        s.threads.settle(held, s.changed);
        return installed ? 0 : -1;
    } catch (...) {
        return -1;
    }
}

DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_set_time_scale(double scale)
{
    return set_value(Setting::TimeScale, valid_time_scale(scale), &Settings::set_time_scale, scale);
}

DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_set_latency(double milliseconds)
{
    return set_value(Setting::Latency, valid_latency(milliseconds), &Settings::set_latency_ms, milliseconds);
}

DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_set_wait_wakes(int wakes)
{
    return set_value(Setting::WaitWakes, wakes == 0 || wakes == 1, &Settings::set_wait_wakes, wakes == 1);
}

DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_set_trace(const char *path)
{
    return control_call([path](Sim &s) {
        std::string why;
        // The recorded problem is cleared only after a successful open. The reason for a failure
        // is not passed on; the caller sees just -1.
        if (!s.trace.open(or_empty(path), why))
            return -1;
        s.settings.clear_problem(Setting::Trace);
        return 0;
    });
}

DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_set_fail(const char *rules)
{
    return control_call([rules](Sim &s) { return install_fault_rules(s, rules, "daqmxsim_set_fail") ? 0 : -1; });
}

DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_set_capture(const char *path)
{
    return control_call([path](Sim &s) {
        s.settings.clear_problem(Setting::Capture);
        std::string why;
        if (!s.capture.start(or_empty(path), why))
            return -1;
        capture_from_now(s);
        return 0;
    });
}

DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_set_capture_limit(unsigned long long bytes)
{
    return control_call([bytes](Sim &s) {
        s.capture.set_limit(bytes);
        s.settings.clear_problem(Setting::CaptureLimit);
        return 0;
    });
}

DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_set_timeline(const char *path)
{
    return control_call([path](Sim &s) {
        std::string why;
        if (!s.timeline.open(or_empty(path), why))
            return -1;
        s.settings.clear_problem(Setting::Timeline);
        return 0;
    });
}

DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_get_outputs(double levels[4])
{
    return control_call([levels](Sim &s) {
        const Device *module = s.layout.find(std::string(Layout::standard_chassis()) + "Mod1");
        if (!levels || !module || module->product->outputs < 4)
            return -1;
        for (std::size_t i = 0; i < 4; ++i)
            levels[i] = s.outputs[module->first_output + i];
        return 0;
    });
}

DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_get_output(const char *channel, double *volts)
{
    return control_call([channel, volts](Sim &s) {
        if (!channel || !volts)
            return -1;
        const ResolvedChannels resolved = s.layout.resolve_channels(channel);
        if (resolved.status != 0 || resolved.outputs.size() != 1)
            return -1;
        *volts = s.outputs[resolved.outputs.front()];
        return 0;
    });
}

DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_set_triggers(const char *schedule)
{
    return control_call(
        [schedule](Sim &s) { return install_trigger_schedule(s, schedule, "daqmxsim_set_triggers") ? 0 : -1; });
}

DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_fire_trigger(const char *terminal)
{
    return control_call([terminal](Sim &s) { return terminal && fire_trigger(s, terminal, Clock::now()) ? 0 : -1; });
}

DAQMXSIM_API double DAQMXSIM_CDECL daqmxsim_clock(void)
{
    // The epoch never changes: no lock, so that a host may read the clock
    // while another thread's call holds it.
    try {
        const Sim &s = sim();
        return s.seconds_at(Clock::now());
    } catch (...) {
        return 0.0;
    }
}

DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_live_tasks(void)
{
    return control_call([](Sim &s) { return static_cast<int>(s.tasks.live()); });
}

DAQMXSIM_API unsigned long long DAQMXSIM_CDECL daqmxsim_sample_bytes_allocated(void)
{
    return sample_bytes(&BufferPool::bytes_allocated);
}

DAQMXSIM_API unsigned long long DAQMXSIM_CDECL daqmxsim_sample_bytes_held(void)
{
    return sample_bytes(&BufferPool::bytes_held);
}

}  // extern "C"
