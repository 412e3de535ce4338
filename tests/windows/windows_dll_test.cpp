// What a Windows host relies on beyond the export table: aoquad.dll loads
// and unloads cleanly without pulling in the driver, carries the project's
// version, and on 32-bit the simulated driver really uses stdcall, so that a
// binding calling it the wrong way cannot pass unnoticed.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "daqmx_api.h"

namespace {

std::wstring besideThisProgram(const wchar_t *file)
{
    wchar_t path[MAX_PATH * 2];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    std::wstring dir(path, n);
    return dir.substr(0, dir.find_last_of(L"\\/") + 1) + file;
}

// Owns a module handle from LoadLibrary.
struct Module {
    explicit Module(const wchar_t *file) : handle(LoadLibraryW(besideThisProgram(file).c_str())) {}
    ~Module()
    {
        if (handle != nullptr)
            FreeLibrary(handle);
    }
    Module(const Module &) = delete;
    Module &operator=(const Module &) = delete;
    HMODULE handle;
};

TEST(WindowsDll, LoadsAndUnloadsWithoutTheDriver)
{
    const bool simulatorLoadedBefore = GetModuleHandleW(L"daqmxsim.dll") != nullptr;
    HMODULE library = LoadLibraryW(besideThisProgram(L"aoquad.dll").c_str());
    ASSERT_NE(library, nullptr) << "LoadLibrary failed: " << GetLastError();
    // DllMain is the loader's, not the host's.
    EXPECT_EQ(GetProcAddress(library, "DllMain"), nullptr);
    // The driver is loaded at the first driver call, never at load time.
    if (!simulatorLoadedBefore) {
        EXPECT_EQ(GetModuleHandleW(L"daqmxsim.dll"), nullptr);
        EXPECT_EQ(GetModuleHandleW(L"nicaiu.dll"), nullptr);
    }
    EXPECT_TRUE(FreeLibrary(library));
}

TEST(WindowsDll, VersionResourceIsTheProjectVersion)
{
    const std::wstring path = besideThisProgram(L"aoquad.dll");
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource: " << GetLastError();
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

    void *value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\FileVersion", &value,
                               &length));
    const std::wstring text(static_cast<const wchar_t *>(value));
    EXPECT_EQ(std::string(text.begin(), text.end()), AOQUAD_VERSION);

    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", &value, &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(value);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(AOQUAD_VERSION_MINOR,
                                                                  AOQUAD_VERSION_MAJOR)));
    EXPECT_EQ(fixed->dwFileVersionLS >> 16, static_cast<DWORD>(AOQUAD_VERSION_PATCH));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
}

#if defined(_WIN32) && !defined(_WIN64)

// Calls `function` with `count` 32-bit words as its stack arguments
// (words[0] first, at the lowest address) and returns how many bytes of them
// the function itself removed from the stack: all of them for stdcall, none
// for cdecl.
unsigned bytesRemovedByCallee(const void *function, const std::uint32_t *words, unsigned count)
{
    unsigned n = count;
    __asm__ volatile(
        "movl %%esp, %%edi\n\t"          // edi is callee-saved: the stack as it was
        "leal 0(,%%ecx,4), %%eax\n\t"
        "subl %%eax, %%esp\n\t"
        "andl $-16, %%esp\n\t"           // aligned at the call, as compilers keep it
        "xorl %%eax, %%eax\n\t"
        "1:\n\t"
        "cmpl %%ecx, %%eax\n\t"
        "jae 2f\n\t"
        "movl (%%esi,%%eax,4), %%edx\n\t"
        "movl %%edx, (%%esp,%%eax,4)\n\t"
        "incl %%eax\n\t"
        "jmp 1b\n\t"
        "2:\n\t"
        "movl %%esp, %%esi\n\t"          // esi is callee-saved: the stack at the call
        "call *%%ebx\n\t"
        "movl %%esp, %%ecx\n\t"
        "subl %%esi, %%ecx\n\t"
        "movl %%edi, %%esp\n\t"
        : "+c"(n), "+S"(words)
        : "b"(function)
        : "eax", "edx", "edi", "memory", "cc");
    return n;
}

// The bytes a stdcall function of this type removes: each argument rounded
// up to 4 bytes.
template <class F> struct StackBytes;
template <class R, class... A> struct StackBytes<R DAQMX_CALL(A...)> {
    static constexpr unsigned value = (0u + ... + unsigned((sizeof(A) + 3) / 4 * 4));
};

// Arguments as the words they occupy on the stack.
struct Words {
    std::vector<std::uint32_t> list;
    Words &u(std::uint32_t v) { return list.push_back(v), *this; }
    Words &p(const void *v) { return u(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(v))); }
    Words &u64(std::uint64_t v) { return u(static_cast<std::uint32_t>(v)).u(static_cast<std::uint32_t>(v >> 32)); }
    Words &f64(double v)
    {
        std::uint64_t bits;
        static_assert(sizeof bits == sizeof v);
        __builtin_memcpy(&bits, &v, sizeof bits);
        return u64(bits);
    }
};

__attribute__((noinline)) int __cdecl cdeclPair(int a, int b) { return a - b; }
__attribute__((noinline)) int __stdcall stdcallPair(int a, int b) { return a - b; }

TEST(SimulatedDriver32, ProbeTellsTheConventionsApart)
{
    const std::uint32_t words[] = {7, 5};
    EXPECT_EQ(bytesRemovedByCallee(reinterpret_cast<const void *>(&cdeclPair), words, 2), 0u);
    EXPECT_EQ(bytesRemovedByCallee(reinterpret_cast<const void *>(&stdcallPair), words, 2), 8u);
}

TEST(SimulatedDriver32, EveryDriverFunctionIsStdcall)
{
    Module simulator(L"daqmxsim.dll");
    ASSERT_NE(simulator.handle, nullptr) << "LoadLibrary failed: " << GetLastError();

    // Harmless calls: an unknown device, the null task handle, and one task
    // made and cleared again.
    TaskHandle task = nullptr;
    const float64 levels[4] = {0.0, 0.0, 0.0, 0.0};
    int32 written = 0;
    char text[256] = "";
    const char *kTaskName = "stdcall probe";
    std::map<std::string, Words> calls;
    calls["DAQmxSelfTestDevice"].p("NoSuchDevice");
    calls["DAQmxResetDevice"].p("NoSuchDevice");
    calls["DAQmxCreateTask"].p(kTaskName).p(&task);
    calls["DAQmxCreateAOVoltageChan"].p(nullptr).p("NoSuchDeviceMod1/ao0").p("").f64(-1.0).f64(1.0)
        .u(DAQmx_Val_Volts).p(nullptr);
    calls["DAQmxCfgSampClkTiming"].p(nullptr).p("").f64(1000.0).u(DAQmx_Val_Rising)
        .u(DAQmx_Val_FiniteSamps).u64(10);
    calls["DAQmxCfgOutputBuffer"].p(nullptr).u(10);
    calls["DAQmxRegisterDoneEvent"].p(nullptr).u(0).p(nullptr).p(nullptr);
    calls["DAQmxWriteAnalogF64"].p(nullptr).u(1).u(0).f64(10.0).u(DAQmx_Val_GroupByScanNumber)
        .p(levels).p(&written).p(nullptr);
    calls["DAQmxStartTask"].p(nullptr);
    calls["DAQmxWaitUntilTaskDone"].p(nullptr).f64(0.0);
    calls["DAQmxStopTask"].p(nullptr);
    calls["DAQmxGetExtendedErrorInfo"].p(text).u(sizeof text);
    uInt32 value = 0;
    uInt64 total = 0;
    calls["DAQmxSetWriteRegenMode"].p(nullptr).u(DAQmx_Val_DoNotAllowRegen);
    calls["DAQmxGetWriteSpaceAvail"].p(nullptr).p(&value);
    calls["DAQmxGetWriteTotalSampPerChanGenerated"].p(nullptr).p(&total);
    calls["DAQmxIsTaskDone"].p(nullptr).p(&value);
    calls["DAQmxTaskControl"].p(nullptr).u(DAQmx_Val_Task_Abort);
    calls["DAQmxGetErrorString"].u(static_cast<std::uint32_t>(-200088)).p(text).u(sizeof text);
    calls["DAQmxGetSysNIDAQMajorVersion"].p(&value);
    calls["DAQmxGetSysNIDAQMinorVersion"].p(&value);
    calls["DAQmxGetDevProductType"].p("NoSuchDevice").p(text).u(sizeof text);
    calls["DAQmxGetDevIsSimulated"].p("NoSuchDevice").p(&value);

    const auto probe = [&](const char *name, unsigned declared) {
        SCOPED_TRACE(name);
        const void *function = reinterpret_cast<const void *>(GetProcAddress(simulator.handle, name));
        ASSERT_NE(function, nullptr);
        Words &args = calls[name];
        ASSERT_EQ(args.list.size() * 4, declared) << "the probe's arguments do not match the declaration";
        EXPECT_EQ(bytesRemovedByCallee(function, args.list.data(), args.list.size()), declared);
    };
    // Clear runs last, on the task that create made.
#define AOQUAD_PROBE(name)                                                    \
    if (std::string(#name) != "DAQmxClearTask")                               \
        probe(#name, StackBytes<decltype(::name)>::value);
    AOQUAD_DAQMX_FUNCTIONS(AOQUAD_PROBE)
    AOQUAD_DAQMX_HOST_FUNCTIONS(AOQUAD_PROBE)
#undef AOQUAD_PROBE
    EXPECT_NE(task, nullptr) << "DAQmxCreateTask read its arguments wrongly";
    calls["DAQmxClearTask"].p(task);
    probe("DAQmxClearTask", StackBytes<decltype(::DAQmxClearTask)>::value);
}

#endif

}  // namespace
