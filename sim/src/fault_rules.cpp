#include "fault_rules.h"

#include "text_util.h"

#include <charconv>

namespace daqmxsim {
namespace {

template <class Int>
bool parse_int(std::string_view s, Int &value)
{
    // from_chars takes a '-' but no '+'; one sign at most.
    const bool plus = !s.empty() && s.front() == '+';
    if (plus)
        s.remove_prefix(1);
    // After a stripped plus, "+-5" would otherwise parse as -5.
    if (s.empty() || s.front() == '+' || (plus && s.front() == '-'))
        return false;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Refuses trailing characters, as in "5x", and values outside the range of Int.
    return error == std::errc() && end == s.data() + s.size();
}

bool find_function(std::string_view name, Fn &fn)
{
    for (std::size_t i = 0; i < kFnCount; ++i)
        if (name == kFnNames[i]) {
            // The index is the enum value, so kFnNames must keep the order of Fn.
            fn = static_cast<Fn>(i);
            return true;
        }
    return false;
}

bool ends_with_ms(std::string_view value) { return value.size() >= 2 && value.substr(value.size() - 2) == "ms"; }

// Returns the reason the rule is refused, or nullptr when it parsed.
const char *parse_rule(std::string_view text, FaultRule &rule)
{
    rule.text.assign(text);
    if (text.empty())
        return "empty rule";
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos)
        return "no '=STATUS'";
    std::string_view lhs = trim(text.substr(0, eq));
    const std::size_t at = lhs.find('@');
    if (at != std::string_view::npos) {
        if (!parse_int(trim(lhs.substr(at + 1)), rule.at_scans))
            return "@SAMPLES must be a whole number of scans from 0";
        rule.at_given = true;
        lhs = trim(lhs.substr(0, at));
    }
    const std::size_t hash = lhs.find('#');
    if (!find_function(trim(lhs.substr(0, hash)), rule.fn))
        return "unknown function (a driver function's name or done)";
    if (hash != std::string_view::npos) {
        const std::string_view calls = trim(lhs.substr(hash + 1));
        const std::size_t dash = calls.find('-');
        if (!parse_int(trim(calls.substr(0, dash)), rule.first) || rule.first < 1)
            return "the call number N must be a whole number from 1";
        rule.last = rule.first;
        if (dash != std::string_view::npos &&
            (!parse_int(trim(calls.substr(dash + 1)), rule.last) || rule.last < rule.first))
            return "the range N-M needs a whole number M >= N";
    }
    const std::string_view value = trim(text.substr(eq + 1));
    if (ends_with_ms(value)) {
        if (rule.fn == Fn::Done)
            return "a done rule ends a generation with a STATUS; only a driver function's rule takes a delay";
        if (!parse_decimal(trim(value.substr(0, value.size() - 2)), rule.delay_ms) ||
            !(rule.delay_ms > 0 && rule.delay_ms <= kMaxDelayMs))
            return "a delay is a number of milliseconds above 0 and up to 3600000, such as 250ms";
    } else if (!parse_int(value, rule.status) || rule.status == 0) {
        return "STATUS must be a non-zero 32-bit integer, or a delay such as 250ms";
    }
    if (rule.at_given && (rule.fn != Fn::Done || rule.status > 0))
        return "only a done rule with a negative STATUS takes @SAMPLES";
    return nullptr;
}

}  // namespace

FaultRulesParse parse_fault_rules(std::string_view text)
{
    FaultRulesParse result;
    if (trim(text).empty()) {
        // Blank text means no rules, whereas an empty item within a list is refused.
        result.ok = true;
        return result;
    }
    result.ok = for_each_item(text, [&](std::string_view item) {
        FaultRule rule;
        if (const char *reason = parse_rule(item, rule)) {
            result.bad_rule.assign(item);
            result.reason = reason;
            return false;
        }
        result.rules.push_back(std::move(rule));
        return true;
    });
    if (!result.ok)
        result.rules.clear();
    return result;
}

}  // namespace daqmxsim
