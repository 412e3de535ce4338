// Keeps the module (shared library or DLL) that holds this code loaded for
// the rest of the process, whatever unloads the host asks for later. Once
// the module has a thread of its own running, or has handed the system a
// callback to run at a thread's exit, an unload would leave them in
// unmapped code.
#ifndef AOQUAD_MODULE_PIN_H
#define AOQUAD_MODULE_PIN_H

namespace aoquad {

// Pins the module; the first call asks the system, later calls return at
// once. False when the system refused (the module can then be unloaded).
bool pinThisModule() noexcept;

}  // namespace aoquad

#endif
