// Loads the driver library and fills the table of its functions, all or
// nothing. When the library or a function is missing, the table gets
// stand-ins, so that every driver call fails with a status and a text that
// say why, and callers take their usual error path.
#include "driver_binding.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <sched.h>
#endif

#ifndef AOQUAD_DRIVER_SIMULATED
#define AOQUAD_DRIVER_SIMULATED 0
#endif

namespace aoquad::driver {
namespace {

// --- Stand-ins for a driver that could not be loaded. --------------------

int32 DAQMX_CALL missingSelfTestDevice(const char *) { return kStatusDriverUnavailable; }
int32 DAQMX_CALL missingResetDevice(const char *) { return kStatusDriverUnavailable; }
int32 DAQMX_CALL missingCreateTask(const char *, TaskHandle *) { return kStatusDriverUnavailable; }
int32 DAQMX_CALL missingCreateAOVoltageChan(TaskHandle, const char *, const char *, float64,
                                            float64, int32, const char *)
{
    return kStatusDriverUnavailable;
}
int32 DAQMX_CALL missingCfgSampClkTiming(TaskHandle, const char *, float64, int32, int32, uInt64)
{
    return kStatusDriverUnavailable;
}
int32 DAQMX_CALL missingCfgOutputBuffer(TaskHandle, uInt32) { return kStatusDriverUnavailable; }
int32 DAQMX_CALL missingRegisterDoneEvent(TaskHandle, uInt32, DAQmxDoneEventCallbackPtr, void *)
{
    return kStatusDriverUnavailable;
}
int32 DAQMX_CALL missingWriteAnalogF64(TaskHandle, int32, bool32, float64, bool32,
                                       const float64 *, int32 *, bool32 *)
{
    return kStatusDriverUnavailable;
}
int32 DAQMX_CALL missingStartTask(TaskHandle) { return kStatusDriverUnavailable; }
int32 DAQMX_CALL missingWaitUntilTaskDone(TaskHandle, float64) { return kStatusDriverUnavailable; }
int32 DAQMX_CALL missingStopTask(TaskHandle) { return kStatusDriverUnavailable; }
int32 DAQMX_CALL missingClearTask(TaskHandle) { return kStatusDriverUnavailable; }

// Gives the reason the process-wide binding failed, in the driver's layout.
int32 DAQMX_CALL missingGetExtendedErrorInfo(char *text, uInt32 size)
{
    constexpr char kLayout[] = "%s\n\nStatus Code: %d";
    const char *reason = processBinding().error;
    const int status = static_cast<int>(kStatusDriverUnavailable);
    if (text == nullptr || size == 0)
        return static_cast<int32>(std::snprintf(nullptr, 0, kLayout, reason, status) + 1);
    std::snprintf(text, size, kLayout, reason, status);
    return kStatusDriverUnavailable;
}

constexpr Api kMissingApi = {
    missingSelfTestDevice,    missingResetDevice,     missingCreateTask,
    missingCreateAOVoltageChan, missingCfgSampClkTiming, missingCfgOutputBuffer,
    missingRegisterDoneEvent, missingWriteAnalogF64,  missingStartTask,
    missingWaitUntilTaskDone, missingStopTask,        missingClearTask,
    missingGetExtendedErrorInfo,
};

void fail(Binding &out, const char *format, const char *a, const char *b)
{
    out.api = kMissingApi;
    out.host = HostApi{};
    out.optional = OptionalApi{};
    out.loaded = false;
    // A path too long for the text is cut short, which is fine for a message.
    if (std::snprintf(out.error, sizeof out.error, format, a, b) < 0)
        std::snprintf(out.error, sizeof out.error, "The driver library cannot be loaded");
}

// --- The platform's loader. ----------------------------------------------

#if defined(_WIN32)

using Library = HMODULE;

void describeLastError(char *text, std::size_t size)
{
    const DWORD code = GetLastError();
    char message[256] = "";
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, message, sizeof message, nullptr);
    while (n > 0 && (message[n - 1] == '\r' || message[n - 1] == '\n' || message[n - 1] == ' '))
        message[--n] = '\0';
    std::snprintf(text, size, "Windows error %lu%s%s", static_cast<unsigned long>(code),
                  n > 0 ? ": " : "", message);
}

struct FreeMemory {
    void operator()(void *memory) const { std::free(memory); }
};
using WideText = std::unique_ptr<wchar_t[], FreeMemory>;

WideText wideText(std::size_t count)
{
    return WideText(static_cast<wchar_t *>(std::malloc(count * sizeof(wchar_t))));
}

// The longest path Windows takes, in UTF-16 units with its terminating zero.
constexpr DWORD kLongestWidePath = 32768;

bool startsWith(const wchar_t *text, const wchar_t *prefix)
{
    return std::wcsncmp(text, prefix, std::wcslen(prefix)) == 0;
}

// `utf8` as a path that LoadLibraryExW takes however long it is: an
// absolute path of MAX_PATH or more gets the extended-length prefix (\\?\,
// or \\?\UNC\ for a share), under which only backslashes separate. Null
// when it cannot be converted.
WideText widePath(const char *utf8)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    WideText plain = n > 0 ? wideText(static_cast<std::size_t>(n)) : WideText();
    if (!plain || MultiByteToWideChar(CP_UTF8, 0, utf8, -1, plain.get(), n) != n)
        return WideText();
    const wchar_t *p = plain.get();
    const bool share = p[0] == L'\\' && p[1] == L'\\';
    const bool drive = p[0] != L'\0' && p[1] == L':' && (p[2] == L'\\' || p[2] == L'/');
    if (n - 1 < MAX_PATH || startsWith(p, L"\\\\?\\") || (!share && !drive))
        return plain;
    const wchar_t *prefix = share ? L"\\\\?\\UNC\\" : L"\\\\?\\";
    const wchar_t *rest = share ? p + 2 : p;
    const std::size_t length = std::wcslen(prefix) + std::wcslen(rest);
    WideText extended = wideText(length + 1);
    if (!extended)
        return WideText();
    std::wcscpy(extended.get(), prefix);
    std::wcscat(extended.get(), rest);
    for (wchar_t *c = extended.get(); *c != L'\0'; ++c)
        if (*c == L'/')
            *c = L'\\';
    return extended;
}

// On failure `utf8` holds the reason, so that it is always a string.
bool narrow(const wchar_t *wide, char *utf8, std::size_t size)
{
    if (WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, static_cast<int>(size), nullptr,
                            nullptr) > 0)
        return true;
    const int needed = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::snprintf(utf8, size,
                  "the folder's path takes %d bytes in UTF-8, more than the %lu that the library "
                  "keeps",
                  needed - 1, static_cast<unsigned long>(size - 1));
    return false;
}

Library openLibrary(const char *path, char *why, std::size_t whySize)
{
    const WideText wide = widePath(path);
    if (!wide) {
        std::snprintf(why, whySize, "the path cannot be converted");
        return nullptr;
    }
    // No "cannot find DLL" dialog may pop up in a lab program; the altered
    // search path takes the library's own dependencies from its folder.
    DWORD oldMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &oldMode);
    Library library = LoadLibraryExW(wide.get(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr)
        describeLastError(why, whySize);
    SetThreadErrorMode(oldMode, nullptr);
    return library;
}

void *findFunction(Library library, const char *name)
{
    return reinterpret_cast<void *>(GetProcAddress(library, name));
}

void closeLibrary(Library library) { FreeLibrary(library); }

bool directoryOfThisModule(char *dir, std::size_t size)
{
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&directoryOfThisModule), &self)) {
        describeLastError(dir, size);
        return false;
    }
    // A buffer that grows until the whole path fits: the path is cut (and
    // the result equals the buffer's size) when it does not.
    for (DWORD room = MAX_PATH;; room *= 2) {
        WideText path = wideText(room);
        if (!path) {
            std::snprintf(dir, size, "no memory for the library's path");
            return false;
        }
        const DWORD n = GetModuleFileNameW(self, path.get(), room);
        if (n == 0) {
            describeLastError(dir, size);
            return false;
        }
        if (n < room) {
            wchar_t *slash = std::wcsrchr(path.get(), L'\\');
            if (slash != nullptr)
                *slash = L'\0';
            return narrow(path.get(), dir, size);
        }
        if (room >= kLongestWidePath) {
            std::snprintf(dir, size, "the library's path is longer than %lu characters",
                          static_cast<unsigned long>(kLongestWidePath - 1));
            return false;
        }
    }
}

#if !AOQUAD_DRIVER_SIMULATED
bool systemDirectory(char *dir, std::size_t size)
{
    wchar_t path[MAX_PATH];
    const UINT n = GetSystemDirectoryW(path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) {
        describeLastError(dir, size);
        return false;
    }
    return narrow(path, dir, size);
}
#endif

constexpr char kSeparator = '\\';

#else

using Library = void *;

Library openLibrary(const char *path, char *why, std::size_t whySize)
{
    Library library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char *reason = dlerror();
        std::snprintf(why, whySize, "%s", reason != nullptr ? reason : "unknown reason");
    }
    return library;
}

void *findFunction(Library library, const char *name) { return dlsym(library, name); }

void closeLibrary(Library library) { dlclose(library); }

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

// The absolute path of the file mapped at `address`, from the kernel's list
// of this process's mappings. dladdr gives the path as the library was
// loaded, which is relative (and wrong once the host changes directory)
// when it was loaded as ./lib... or through a relative LD_LIBRARY_PATH.
bool mappedFileAt(const void *address, char *path, std::size_t size)
{
    const std::unique_ptr<std::FILE, FileCloser> maps(std::fopen("/proc/self/maps", "re"));
    if (!maps)
        return false;
    const auto target = reinterpret_cast<std::uintptr_t>(address);
    char line[4096 + 256];
    while (std::fgets(line, sizeof line, maps.get()) != nullptr) {
        // start-end perms offset device inode   pathname
        unsigned long long start = 0, end = 0;
        int name = 0;
        if (std::sscanf(line, "%llx-%llx %*s %*s %*s %*s %n", &start, &end, &name) != 2 ||
            name == 0 || target < start || target >= end || line[name] != '/')
            continue;
        line[std::strcspn(line, "\n")] = '\0';
        const int n = std::snprintf(path, size, "%s", line + name);
        return n > 0 && static_cast<std::size_t>(n) < size;
    }
    return false;
}

bool directoryOfThisModule(char *dir, std::size_t size)
{
    const void *self = reinterpret_cast<const void *>(&directoryOfThisModule);
    Dl_info info{};
    if (!mappedFileAt(self, dir, size)) {
        if (dladdr(self, &info) == 0 || info.dli_fname == nullptr) {
            std::snprintf(dir, size, "the library's own folder cannot be determined");
            return false;
        }
        std::snprintf(dir, size, "%s", info.dli_fname);
    }
    char *slash = std::strrchr(dir, '/');
    if (slash == nullptr)
        std::snprintf(dir, size, ".");
    else
        *slash = '\0';
    return true;
}

constexpr char kSeparator = '/';

#endif

}  // namespace

const Binding &processBinding()
{
    // Built at the first driver call, never at load time. Not a guarded
    // static: on Windows the compiler's guard takes its lock from the
    // threading runtime, which then keeps a thread handle and an event for
    // the calling thread that unloading the DLL never releases. Both
    // statics are constant-initialised, so they need no guard.
    enum : int { kUnbuilt, kBuilding, kBuilt };
    static Binding binding;
    static std::atomic<int> state{kUnbuilt};
    int expected = kUnbuilt;
    if (state.load(std::memory_order_acquire) == kBuilt)
        return binding;
    if (state.compare_exchange_strong(expected, kBuilding, std::memory_order_acq_rel)) {
        // Static: too large for a host thread's stack, and only the thread
        // that builds the binding uses it.
        static char path[kPathCapacity];
        if (defaultDriverPath(path, sizeof path)) {
            loadBinding(path, binding);
        } else {
            fail(binding, "The driver library cannot be located: %s%s", path, "");
            binding.path[0] = '\0';
        }
        loadedApi().store(&binding.api, std::memory_order_release);
        state.store(kBuilt, std::memory_order_release);
    } else {
        // Another thread is loading the driver: a matter of milliseconds.
        // The system's own yield: std::this_thread's goes through the
        // threading runtime on Windows.
        while (state.load(std::memory_order_acquire) != kBuilt) {
#if defined(_WIN32)
            SwitchToThread();
#else
            sched_yield();
#endif
        }
    }
    return binding;
}

bool defaultDriverPath(char *path, std::size_t size)
{
#if AOQUAD_DRIVER_SIMULATED
    // The folder first, then the file name after it.
    if (!directoryOfThisModule(path, size))
        return false;
    const std::size_t folder = std::strlen(path);
    const int n = std::snprintf(path + folder, size - folder, "%c%s", kSeparator,
                                AOQUAD_SIM_FILE_NAME);
    if (n > 0 && static_cast<std::size_t>(n) < size - folder)
        return true;
    std::snprintf(path, size, "the path of the folder and %s is longer than %lu bytes",
                  AOQUAD_SIM_FILE_NAME, static_cast<unsigned long>(size - 1));
    return false;
#elif defined(_WIN32)
    // Only the system directory: a nicaiu.dll planted in the working
    // directory or beside the host is never taken.
    char dir[MAX_PATH * 3];
    if (!systemDirectory(dir, sizeof dir)) {
        std::snprintf(path, size, "%s", dir);
        return false;
    }
    const int n = std::snprintf(path, size, "%s%cnicaiu.dll", dir, kSeparator);
    return n > 0 && static_cast<std::size_t>(n) < size;
#else
    (void)kSeparator;
    std::snprintf(path, size, "libnidaqmx.so.1");
    return true;
#endif
}

void loadBinding(const char *path, Binding &out)
{
    std::snprintf(out.path, sizeof out.path, "%s", path);
    char why[512] = "";
    Library library = openLibrary(path, why, sizeof why);
    if (library == nullptr) {
        fail(out, "The driver library %s cannot be loaded: %s", path, why);
        return;
    }
    Api api{};
    const char *missing = nullptr;
#define AOQUAD_RESOLVE(name)                                                  \
    if (missing == nullptr) {                                                 \
        void *address = findFunction(library, #name);                        \
        if (address == nullptr)                                               \
            missing = #name;                                                  \
        else                                                                  \
            api.name = reinterpret_cast<decltype(api.name)>(address);         \
    }
    AOQUAD_DAQMX_FUNCTIONS(AOQUAD_RESOLVE)
#undef AOQUAD_RESOLVE
    if (missing != nullptr) {
        closeLibrary(library);
        fail(out, "The driver function %s is missing from %s", missing, path);
        return;
    }
    out.api = api;
    // Optional: a driver without them still serves the thirteen.
    out.host = HostApi{};
#define AOQUAD_RESOLVE_OPTIONAL(name)                                         \
    out.host.name = reinterpret_cast<decltype(out.host.name)>(findFunction(library, #name));
    AOQUAD_BINDING_HOST_FUNCTIONS(AOQUAD_RESOLVE_OPTIONAL)
#undef AOQUAD_RESOLVE_OPTIONAL
    out.optional = OptionalApi{};
#define AOQUAD_RESOLVE_OPTIONAL(name, type)                                   \
    out.optional.name = reinterpret_cast<type>(findFunction(library, #name));
    AOQUAD_DAQMX_OPTIONAL_FUNCTIONS(AOQUAD_RESOLVE_OPTIONAL)
#undef AOQUAD_RESOLVE_OPTIONAL
    out.loaded = true;
    out.error[0] = '\0';
}

}  // namespace aoquad::driver
