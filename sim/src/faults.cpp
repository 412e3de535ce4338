#include "faults.h"

namespace daqmxsim {
namespace {

bool hits(const FaultRule &rule, Fn fn, std::uint64_t n) { return rule.fn == fn && n >= rule.first && n <= rule.last; }

}  // namespace

void Faults::restart_counts()
{
    for (std::atomic<std::uint64_t> &count : counts_)
        count = 0;
}

std::uint64_t Faults::count_call(Fn fn) { return ++counts_[static_cast<std::size_t>(fn)]; }

const FaultRule *Faults::match(Fn fn, std::uint64_t n) const
{
    for (const FaultRule &rule : rules_)
        if (rule.status != 0 && hits(rule, fn, n))
            return &rule;
    return nullptr;
}

double Faults::delay_ms(Fn fn, std::uint64_t n) const
{
    for (const FaultRule &rule : rules_)
        if (rule.delay_ms > 0 && hits(rule, fn, n))
            return rule.delay_ms;
    return 0;
}

std::string injected_message(const FaultRule &rule)
{
    return std::string(rule.status < 0 ? "Simulated failure" : "Simulated warning") + " injected by rule " +
           rule.text + ".";
}

}  // namespace daqmxsim
