// The opens of the host interface: outputs <device>Mod1/ao0:3, or any list
// of channels.
#ifndef AOQUAD_HOST_OPEN_OUTPUTS_H
#define AOQUAD_HOST_OPEN_OUTPUTS_H

#include "aoquad_host.h"

#include "driver/outcome.h"

namespace aoquad::host {

// The chassis `device` is in (kDeviceSize bytes), as the driver says (a
// module may be renamed), else from the name's pattern <chassis>Mod<slot>;
// a device without a chassis is its own.
void chassisOf(const driver::Binding &binding, const char *device, char *chassis);

// A declared range that is one: both finite, minVolts < maxVolts.
bool checkVolts(float64 minVolts, float64 maxVolts, Outcome &out);

// With `channels` null: the outputs <device>Mod1/ao0:3 after the device's
// self-test. Otherwise the list `channels`, after the self-test of each
// chassis it names (or device, where it has none) and the driver's check
// of the list. The handle, or null with the reason in `out`.
aoquad_outputs *openOutputs(const driver::Binding &binding, const char *device,
                            const char *channels, float64 minVolts, float64 maxVolts, Outcome &out);

}  // namespace aoquad::host

#endif
