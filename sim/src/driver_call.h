// What every exported driver function does around its operation: count
// the call for the fault rules as it enters, take the lock (reading the
// environment at the first call), spend the call's latency and delay with
// the lock let go, refuse the call while a setting cannot be used or when a
// rule says so, run the operation, turn a warning rule into its status, and
// write the trace line. No exception leaves it.
#ifndef DAQMXSIM_DRIVER_CALL_H
#define DAQMXSIM_DRIVER_CALL_H

#include "call_time.h"
#include "error_text.h"
#include "ops.h"
#include "trace_format.h"

#include <cstdint>
#include <new>
#include <string>

namespace daqmxsim {

struct CallSite {
    Fn fn;
    TaskHandle task = nullptr;          // the task an injected error names
    const char *new_task_name = nullptr;  // ... or the one being created
};

inline std::string rule_task_name(Sim &s, const CallSite &site)
{
    if (site.new_task_name)
        return site.new_task_name;
    const auto task = s.tasks.find(site.task);
    return task ? task->name : std::string();
}

template <class Operation>
int32 checked_call(Sim &s, Held &held, const CallSite &site, std::uint64_t number, Operation &operation)
{
    // Copied: an operation that waits lets the lock go, and the rules may be
    // replaced meanwhile.
    const FaultRule *const found = s.faults.match(site.fn, number);
    const std::int32_t rule_status = found ? found->status : 0;
    const std::string rule_text = found ? injected_message(*found) : std::string();
    // The error text must stay readable, or nobody could learn why.
    if (site.fn != Fn::DAQmxGetExtendedErrorInfo && !s.settings.problem().empty())
        return fail_with(kStatusBadSetting, s.settings.problem());
    if (rule_status < 0)
        return fail_with(rule_status, rule_text, rule_task_name(s, site));
    int32 status;
    try {
        status = operation(s, held);
    } catch (const std::exception &e) {
        // Out of memory for a buffer, or no thread for a generation.
        status = fail(kStatusNoResources, rule_task_name(s, site), e.what());
    }
    if (status >= 0 && rule_status > 0) {
        fail_with(rule_status, rule_text, rule_task_name(s, site));
        status = rule_status;
    }
    return status;
}

template <class Operation, class Arguments>
int32 driver_call(const CallSite &site, Operation &&operation, Arguments &&arguments) noexcept
{
    try {
        Sim &s = sim();
        const std::uint64_t number = s.faults.count_call(site.fn);
        Held held = s.lock();
        spend_call_time(s, held, site.fn, number);
        const int32 status = checked_call(s, held, site, number, operation);
        if (s.trace.enabled()) {
            TraceLine line(fn_name(site.fn), s.tasks.numbering());
            arguments(line, s);
            s.write_trace(line.finish(status));
        }
        return status;
    } catch (...) {
        return fail(kStatusNoResources);
    }
}

}  // namespace daqmxsim

#endif
