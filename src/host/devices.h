// The devices the driver knows, for the text of an open that names one it
// does not know (aoquad_devices lists them for hosts).
#ifndef AOQUAD_HOST_DEVICES_H
#define AOQUAD_HOST_DEVICES_H

#include "driver/outcome.h"

namespace aoquad::host {

// When `out` failed because the driver does not know a device (its
// -200220), adds to its text a line that names every device the driver
// knows, each with its product type and its analog outputs (or "no analog
// outputs"). Adds nothing otherwise, nor when the driver cannot list them.
void nameKnownDevices(const driver::Binding &binding, Outcome &out);

}  // namespace aoquad::host

#endif
