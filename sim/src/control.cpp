// The control API: the simulator's stand-in for the driver's configuration
// utility, for tests in the same process.
#include "daqmxsim.h"

#include "sim_state.h"
#include "task_lifecycle.h"

#include <vector>

using namespace daqmxsim;

namespace {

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
    unsigned long long bytes = 0;
    control_call([&bytes, account](Sim &s) {
        bytes = (s.buffers.*account)();
        return 0;
    });
    return bytes;
}

}  // namespace

extern "C" {

DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_reset(void)
{
    try {
        Sim &s = sim();
        auto held = s.lock();
        std::vector<std::shared_ptr<Task>> tasks;
        for (const auto &entry : s.tasks.all())
            tasks.push_back(entry.second);
        ++s.resets;
        s.resetting = true;
        s.reset_signal.notify_all();
        for (const auto &task : tasks) {
            retire_task(s, *task);
            // Every waiter returns, on the strictest driver too.
            if (task->generation)
                task->generation->unheard = false;
        }
        s.buffers.drop_spare();
        s.tasks.restart();
        for (double &level : s.outputs)
            level = 0.0;
        s.module_holder = 0;
        s.generations = 0;
        s.faults.restart_counts();
        s.faults.drop_rules();
        s.settings.clear_problem(Setting::Fail);
        // The generations just ended wind down before the reset returns.
        s.threads.settle(held, s.changed);
        s.resetting = false;
        return 0;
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
        return s.capture.start(or_empty(path), why) ? 0 : -1;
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
        if (!levels)
            return -1;
        for (int i = 0; i < chassis::kOutputs; ++i)
            levels[i] = s.outputs[i];
        return 0;
    });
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
