// Fault injection: the installed rules and the per-function call counts
// they are matched against.
#ifndef DAQMXSIM_FAULTS_H
#define DAQMXSIM_FAULTS_H

#include "fault_rules.h"

#include <cstdint>
#include <string>
#include <vector>

namespace daqmxsim {

class Faults {
public:
    void set_rules(std::vector<FaultRule> rules) { rules_ = std::move(rules); }
    void drop_rules() { rules_.clear(); }
    void restart_counts();
    // Counts one call of `fn` and returns the first rule that matches it.
    const FaultRule *count_call(Fn fn);
    // The first rule for occurrence `n` of `fn`, counted by the caller.
    const FaultRule *match(Fn fn, std::uint64_t n) const;

private:
    std::vector<FaultRule> rules_;
    std::uint64_t counts_[kFnCount] = {};
};

// The text of an injected failure or warning; it names the rule.
std::string injected_message(const FaultRule &rule);

}  // namespace daqmxsim

#endif
