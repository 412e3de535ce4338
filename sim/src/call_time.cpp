#include "call_time.h"

#include <chrono>

namespace daqmxsim {

void spend_call_time(Sim &s, Held &held, Fn fn, std::uint64_t number)
{
    if (!s.settings.problem().empty())
        return;
    const double ms = (answered_locally(fn) ? 0.0 : s.settings.latency_ms()) + s.faults.delay_ms(fn, number);
    if (ms <= 0)
        return;
    // The lock is let go while the call waits. A wait may end early (a
    // system may cut it to whole milliseconds, as Windows does), so it is
    // waited again for the rest; a reset ends it, and while one runs no
    // call sleeps. Once awake the call looks up its task, which a reset
    // may have taken meanwhile.
    const Clock::time_point until =
        Clock::now() + std::chrono::ceil<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
    const std::uint64_t resets = s.resets;
    while (s.resets == resets && s.resetting == 0 && Clock::now() < until)
        s.reset_signal.wait_until(held, until);
}

}  // namespace daqmxsim
