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
        for (const auto &task : tasks)
            retire_task(s, *task);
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
        return 0;
    } catch (...) {
        return -1;
    }
}

DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_set_time_scale(double scale)
{
    return control_call([scale](Sim &s) {
        if (!valid_time_scale(scale))
            return -1;
        s.settings.set_time_scale(scale);
        s.settings.clear_problem(Setting::TimeScale);
        return 0;
    });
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
