// What the simulated driver says of itself.
#ifndef DAQMXSIM_DRIVER_INFO_H
#define DAQMXSIM_DRIVER_INFO_H

#include "driver_api.h"

namespace daqmxsim {

// The driver release the simulator stands in for: NI-DAQmx 23.8.0.
constexpr uInt32 kMajorVersion = 23;
constexpr uInt32 kMinorVersion = 8;
constexpr uInt32 kUpdateVersion = 0;

}  // namespace daqmxsim

#endif
