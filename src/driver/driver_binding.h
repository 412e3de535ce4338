// The library's binding to the driver: a table of the thirteen driver
// functions, resolved from the driver library at the first driver call, and
// a table of the host interface's functions, each of which may be missing.
#ifndef AOQUAD_DRIVER_BINDING_H
#define AOQUAD_DRIVER_BINDING_H

#include "daqmx_api.h"
#include "daqmx_optional.h"

#include <atomic>
#include <cstddef>

namespace aoquad::driver {

// Status of every driver call when the driver library or one of its
// functions could not be found: the host interface's "driver missing"
// (AOQUAD_ERROR_DRIVER_MISSING), which the console routines print in the
// stand-in's error text. Not a code the driver itself uses.
constexpr int32 kStatusDriverUnavailable = -1000006;

struct Api {
#define AOQUAD_API_FIELD(name) decltype(&::name) name;
    AOQUAD_DAQMX_FUNCTIONS(AOQUAD_API_FIELD)
#undef AOQUAD_API_FIELD
};

// The host interface's functions that the library calls: those of
// AOQUAD_DAQMX_HOST_FUNCTIONS but the write-space query, which the
// simulated chassis serves and the player needs not (its writes wait for
// room in bounded slices).
#define AOQUAD_BINDING_HOST_FUNCTIONS(X)                                      \
    X(DAQmxSetWriteRegenMode)                                                 \
    X(DAQmxGetWriteTotalSampPerChanGenerated)                                 \
    X(DAQmxIsTaskDone)                                                        \
    X(DAQmxTaskControl)                                                       \
    X(DAQmxGetErrorString)                                                    \
    X(DAQmxGetSysNIDAQMajorVersion)                                           \
    X(DAQmxGetSysNIDAQMinorVersion)                                           \
    X(DAQmxGetDevProductType)                                                 \
    X(DAQmxGetDevIsSimulated)

// The host interface's functions; a null entry is missing from the driver.
struct HostApi {
#define AOQUAD_API_FIELD(name) decltype(&::name) name;
    AOQUAD_BINDING_HOST_FUNCTIONS(AOQUAD_API_FIELD)
#undef AOQUAD_API_FIELD
};

// Functions of the host interface that it calls only when the driver has
// them (the attribute getters and the start trigger); null when missing.
struct OptionalApi {
#define AOQUAD_API_FIELD(name, type) type name;
    AOQUAD_DAQMX_OPTIONAL_FUNCTIONS(AOQUAD_API_FIELD)
#undef AOQUAD_API_FIELD
};

// Room for the driver library's path in UTF-8, its terminating zero
// included: any path that Windows supports (32,767 characters with the
// extended-length prefix) in ASCII, a third as many characters in CJK. A
// longer path is refused with a text that says so.
constexpr std::size_t kPathCapacity = 32768;

// A loaded (or failed) binding. Trivially destructible on purpose: the
// process-wide one lives in a function-local static, and unloading the
// library must run nothing of its own. The driver library, once loaded,
// stays loaded.
struct Binding {
    Api api;
    HostApi host;  // all null when loading failed
    OptionalApi optional;  // the same
    bool loaded;
    // Why loading failed, empty when loaded: the path and the reason.
    char error[kPathCapacity + 512];
    char path[kPathCapacity];  // the file loaded (or tried)
};

// The process-wide binding, loaded at the first call.
[[gnu::cold]] const Binding &processBinding();

// The process-wide binding's table once processBinding() has loaded it, else
// null. Constant-initialised, so reading it needs no guard.
inline std::atomic<const Api *> &loadedApi()
{
    static std::atomic<const Api *> table{nullptr};
    return table;
}

// The process-wide binding's table, loaded at the first call: the real
// driver or the simulated chassis, as chosen at build time. When loading
// failed it holds stand-ins that return kStatusDriverUnavailable and whose
// DAQmxGetExtendedErrorInfo gives the reason. Inline and without a guard,
// because every driver call of the library goes through it, and hosts call
// the single-point write in tight loops.
inline const Api &api()
{
    const Api *table = loadedApi().load(std::memory_order_acquire);
    return table != nullptr ? *table : processBinding().api;
}

// Loads the thirteen functions from the library at `path`, all or nothing,
// then each of the host interface's functions that the library has.
// On failure `out.loaded` is false, `out.error` says which library or
// function is missing and why, and the table holds the stand-ins (whose
// error text is always the process-wide binding's).
void loadBinding(const char *path, Binding &out);

// The file the process-wide binding loads, as an absolute path where the
// build chose the simulated chassis. Writes at most `size` bytes; returns
// false (with the reason in `path`) when it cannot be determined.
bool defaultDriverPath(char *path, std::size_t size);

}  // namespace aoquad::driver

#endif
