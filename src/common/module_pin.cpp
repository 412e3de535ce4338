#include "common/module_pin.h"

#include <atomic>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace aoquad {
namespace {

bool askTheSystem() noexcept
{
#if defined(_WIN32)
    HMODULE self = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                              reinterpret_cast<LPCWSTR>(&askTheSystem), &self) != 0;
#else
    // The name as the loader knows it, relative or not: with RTLD_NOLOAD
    // it is matched against the loaded objects, never searched for.
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&askTheSystem), &info) == 0 ||
        info.dli_fname == nullptr)
        return false;
    // A reference of our own that is never given back; RTLD_NODELETE makes
    // the module stay even if it were.
    return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
#endif
}

}  // namespace

bool pinThisModule() noexcept
{
    // Constant-initialised: nothing runs at load.
    static std::atomic<bool> pinned{false};
    if (pinned.load(std::memory_order_acquire))
        return true;
    // Two first callers both ask: pinning twice is harmless.
    const bool done = askTheSystem();
    if (done)
        pinned.store(true, std::memory_order_release);
    return done;
}

}  // namespace aoquad
