// The live handles. A handle is a number that never repeats in the
// process, not an address: a closed, forged or stale handle is looked up,
// never followed.
#ifndef AOQUAD_HOST_REGISTRY_H
#define AOQUAD_HOST_REGISTRY_H

#include <cstdint>
#include <memory>

struct aoquad_outputs;

namespace aoquad::host {

class Outputs;

// A number for the next handle; never 0 and never repeated.
std::uint64_t nextHandleNumber();

// The handle under which `outputs` is known from now on.
aoquad_outputs *registerOutputs(std::uint64_t number, std::shared_ptr<Outputs> outputs);
// The live outputs of `handle`, or null.
std::shared_ptr<Outputs> findOutputs(const aoquad_outputs *handle);
// Takes `handle` out of the registry; null when it was not live.
std::shared_ptr<Outputs> unregisterOutputs(const aoquad_outputs *handle);
// The most recently opened live outputs, or null.
std::shared_ptr<Outputs> newestOutputs();

}  // namespace aoquad::host

#endif
