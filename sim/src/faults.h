// Fault injection: the installed rules and the per-function call counts
// they are matched against.
#ifndef DAQMXSIM_FAULTS_H
#define DAQMXSIM_FAULTS_H

#include "fault_rules.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace daqmxsim {

class Faults {
public:
    // The rules are set, dropped and matched under the simulator's lock.
    void set_rules(std::vector<FaultRule> rules) { rules_ = std::move(rules); }
    void drop_rules() { rules_.clear(); }
    void restart_counts();
    // Numbers one call of `fn` as it enters the simulator, before it takes
    // the lock or spends any time on the way: the calls of all threads are
    // numbered in the order they came.
    std::uint64_t count_call(Fn fn);
    // The first rule that fails or warns occurrence `n` of `fn`.
    const FaultRule *match(Fn fn, std::uint64_t n) const;
    // The milliseconds the first delay rule for occurrence `n` of `fn`
    // gives it, 0 when none matches.
    double delay_ms(Fn fn, std::uint64_t n) const;

private:
    std::vector<FaultRule> rules_;
    std::atomic<std::uint64_t> counts_[kFnCount] = {};
};

// The text of an injected failure or warning; it names the rule.
std::string injected_message(const FaultRule &rule);

}  // namespace daqmxsim

#endif
