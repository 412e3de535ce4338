// Parser of fault rules: "FUNCTION=STATUS", "FUNCTION#N=STATUS" and
// "FUNCTION#N-M=STATUS", comma-separated. FUNCTION is a driver function's
// name or "done" (the end of a generation); a done rule with a negative
// STATUS may say after how many scans it strikes: "done#N@SAMPLES=STATUS".
// A driver function's rule may delay the call in place of failing it, with
// a value in milliseconds: "FUNCTION#N=250ms".
// A pure function, so that it can be fuzzed alone.
#ifndef DAQMXSIM_FAULT_RULES_H
#define DAQMXSIM_FAULT_RULES_H

#include "function_names.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace daqmxsim {

struct FaultRule {
    Fn fn = Fn::Done;
    std::uint64_t first = 1;  // calls first..last (counted from 1) match
    std::uint64_t last = UINT64_MAX;
    std::int32_t status = 0;  // negative fails the call, positive warns; 0 for a delay rule
    double delay_ms = 0;      // a delay rule's, above 0: the call sleeps, then works as usual
    bool at_given = false;    // a done rule's @SAMPLES
    std::uint64_t at_scans = 0;
    std::string text;         // the rule as written, for error texts
};

struct FaultRulesParse {
    bool ok = false;
    std::vector<FaultRule> rules;  // empty unless ok
    std::string bad_rule;          // the first rule that did not parse
    std::string reason;            // why, in a few words
};

// The longest delay a rule may give a call: an hour.
constexpr double kMaxDelayMs = 3600000.0;

FaultRulesParse parse_fault_rules(std::string_view text);

}  // namespace daqmxsim

#endif
