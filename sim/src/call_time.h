// The time a driver call spends on its way to the chassis: the round trip
// of a networked chassis (DAQMXSIM_LATENCY) and the delay of a fault rule
// ("FUNCTION#N=250ms"). It is spent with the simulator's lock let go, so
// that other threads' calls meanwhile are not held up by it, as they are
// not by the real driver's round trips.
#ifndef DAQMXSIM_CALL_TIME_H
#define DAQMXSIM_CALL_TIME_H

#include "ops.h"

#include <cstdint>

namespace daqmxsim {

// Whether the driver answers `fn` without asking the chassis.
constexpr bool answered_locally(Fn fn) { return fn == Fn::DAQmxGetErrorString || fn == Fn::DAQmxGetExtendedErrorInfo; }

// Spends call `number` of `fn`'s time, releasing `held` meanwhile; called
// with the lock held, returns with it held again. A call that a setting
// which cannot be used refuses is refused at once; a reset cuts the time
// short.
void spend_call_time(Sim &s, Held &held, Fn fn, std::uint64_t number);

}  // namespace daqmxsim

#endif
