// The live handles. A handle is a number (handle_number.h), not an
// address: a closed, forged or stale handle is looked up, never followed,
// and a handle of another load or copy of the library is refused too. In a
// forked child the parent's handles are refused.
#ifndef AOQUAD_HOST_REGISTRY_H
#define AOQUAD_HOST_REGISTRY_H

#include "handle_number.h"
#include "outcome.h"

#include "common/heap.h"

#include <cstdint>

struct aoquad_outputs;

namespace aoquad::host {

class Outputs;

// One counted reference to live outputs. The registry holds one and every
// call that found the handle holds another, so that outputs closed from
// another thread are freed only once the last call on them has returned.
class OutputsRef {
public:
    OutputsRef() noexcept = default;
    // Takes over a reference already counted for it.
    explicit OutputsRef(Outputs *counted) noexcept : outputs_(counted) {}
    OutputsRef(OutputsRef &&other) noexcept : outputs_(other.outputs_) { other.outputs_ = nullptr; }
    OutputsRef &operator=(OutputsRef &&other) noexcept;
    ~OutputsRef() { reset(); }

    explicit operator bool() const noexcept { return outputs_ != nullptr; }
    Outputs &operator*() const noexcept { return *outputs_; }
    Outputs *operator->() const noexcept { return outputs_; }
    // Gives up the reference; the last one destroys and frees the outputs.
    void reset() noexcept;

private:
    Outputs *outputs_ = nullptr;
};

// The handle under which `outputs` is known from now on, made of its
// number; null, with the outputs freed and the reason in `out`, when the
// library cannot be kept loaded or the registry cannot grow.
aoquad_outputs *registerOutputs(HeapPtr<Outputs> outputs, Outcome &out) noexcept;
// The live outputs of `handle`, or null.
OutputsRef findOutputs(const aoquad_outputs *handle) noexcept;
// Takes `handle` out of the registry; null when it was not live.
OutputsRef unregisterOutputs(const aoquad_outputs *handle) noexcept;
// The most recently opened live outputs, or null.
OutputsRef newestOutputs() noexcept;
// Calls `visit` with each live outputs but `except`, holding a reference to
// it and no lock of the registry's (it may call the driver).
void visitOtherOutputs(const Outputs *except, void (*visit)(Outputs &outputs, void *context),
                       void *context) noexcept;

}  // namespace aoquad::host

#endif
