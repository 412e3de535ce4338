/*
 * Counts calls per function and picks the first installed rule whose range covers the count, so
 * the order of the rules decides between overlapping ranges.
 */
#include "faults.h"

namespace daqmxsim {

void Faults::restart_counts()
{
    for (std::uint64_t &count : counts_)
        count = 0;
}

const FaultRule *Faults::count_call(Fn fn)
{
    // Incremented before matching, so the first call is number 1, as FaultRule counts.
    return match(fn, ++counts_[static_cast<std::size_t>(fn)]);
}

const FaultRule *Faults::match(Fn fn, std::uint64_t n) const
{
    for (const FaultRule &rule : rules_)
        if (rule.fn == fn && n >= rule.first && n <= rule.last)
            return &rule;
    return nullptr;
}

std::string injected_message(const FaultRule &rule)
{
    return std::string(rule.status < 0 ? "Simulated failure" : "Simulated warning") + " injected by rule " +
           rule.text + ".";
}

}  // namespace daqmxsim
