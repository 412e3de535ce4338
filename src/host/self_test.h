// The open's self-test of a device, with pauses between its tries.
#ifndef AOQUAD_HOST_SELF_TEST_H
#define AOQUAD_HOST_SELF_TEST_H

#include "driver/driver_binding.h"

namespace aoquad::host {

// Self-tests `device` until it passes (a warning passes): again after a
// pause while it fails, the pauses growing from a millisecond, for a few
// seconds at most. A device the driver does not know fails at once.
// Returns the last status.
int32 selfTestForOpen(const driver::Api &api, const char *device);

}  // namespace aoquad::host

#endif
