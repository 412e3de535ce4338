#include "call_time.h"

#include <chrono>
#include <thread>

namespace daqmxsim {

void spend_call_time(Sim &s, Held &held, Fn fn, std::uint64_t number)
{
    if (!s.settings.problem().empty())
        return;
    const double ms = (answered_locally(fn) ? 0.0 : s.settings.latency_ms()) + s.faults.delay_ms(fn, number);
    if (ms <= 0)
        return;
    // Nothing of the state is used meanwhile: the call looks up its task,
    // and a reset may have come, once it holds the lock again.
    held.unlock();
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
    held.lock();
}

}  // namespace daqmxsim
