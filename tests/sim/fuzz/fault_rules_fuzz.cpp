// libFuzzer target for the fault-rule parser: it must never crash, every
// rule it accepts must be usable (a status or a delay), and a refusal must
// quote the input.
#include "fault_rules.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const daqmxsim::FaultRulesParse parsed = daqmxsim::parse_fault_rules(text);
    if (!parsed.ok) {
        if (!parsed.rules.empty() || parsed.reason.empty() || text.find(parsed.bad_rule) == std::string_view::npos)
            __builtin_trap();
        return 0;
    }
    for (const daqmxsim::FaultRule &rule : parsed.rules) {
        // Either a status (never 0) or a delay, which a done rule never has.
        const bool delays = rule.delay_ms > 0 && rule.delay_ms <= daqmxsim::kMaxDelayMs;
        if ((rule.status == 0) != delays || (delays && rule.fn == daqmxsim::Fn::Done) ||
            rule.first < 1 || rule.last < rule.first ||
            static_cast<std::size_t>(rule.fn) >= daqmxsim::kFnCount ||
            text.find(rule.text) == std::string_view::npos)
            __builtin_trap();
    }
    return 0;
}
