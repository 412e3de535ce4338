// What a Windows host relies on beyond the export table: aoquad.dll loads
// and unloads cleanly without pulling in the driver, carries the project's
// version, and on 32-bit the simulated driver really uses stdcall (cdecl
// for its variadic attribute functions), so that a binding calling it the
// wrong way cannot pass unnoticed.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "aoquad_host.h"
#include "daqmx_api.h"
#include "daqmx_attribute_api.h"
#include "daqmx_timing_api.h"
#include "daqmxsim.h"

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

// The process's open handles, found by asking each possible handle value
// (wine's GetProcessHandleCount answers 0).
unsigned openHandles()
{
    unsigned n = 0;
    DWORD flags = 0;
    for (std::uintptr_t h = 4; h < 0x10000; h += 4)
        n += GetHandleInformation(reinterpret_cast<HANDLE>(h), &flags) ? 1 : 0;
    return n;
}

// How many handles the process holds after 300 more calls of `cycle` than
// after the first one (which may load what stays loaded), at the least 0.
template <typename Cycle>
unsigned handlesLeftBy300(Cycle cycle)
{
    cycle();
    const unsigned before = openHandles();
    for (int k = 0; k < 300; ++k) cycle();
    const unsigned after = openHandles();
    return after > before ? after - before : 0;
}

// A host that unloads and reloads the library while it develops (MATLAB's
// unloadlibrary and loadlibrary) must not grow: 300 cycles, each of which
// reaches the driver, leave the process's handles where they were.
TEST(WindowsDll, LoadAndUnloadCyclesLeakNoHandles)
{
    const auto cycle = [](bool reachDriver) {
        Module library(L"aoquad.dll");
        ASSERT_NE(library.handle, nullptr) << "LoadLibrary failed: " << GetLastError();
        using Stop = int32(__cdecl *)(TaskHandle);
        const auto stop = reinterpret_cast<Stop>(
            reinterpret_cast<void *>(GetProcAddress(library.handle, "aoquad_play_4ch_stop_ptp")));
        ASSERT_NE(stop, nullptr);
        // A handle of 0 is refused by the driver; the error's prompt reads
        // the empty standard input.
        if (reachDriver)
            stop(nullptr);
    };
    std::FILE *input = std::freopen("NUL", "r", stdin);
    ASSERT_NE(input, nullptr);
    for (const bool reachDriver : {false, true}) {
        SCOPED_TRACE(reachDriver ? "reaching the driver" : "calling nothing");
        // The driver stays loaded after the first call, with what it opened.
        EXPECT_LE(handlesLeftBy300([&] { cycle(reachDriver); }), 2u);
    }
}

// The threading primitives the library is built on (locks, waits, a thread
// started and joined, the per-thread error) leave nothing behind either: a
// module made of them alone, loaded, used and unloaded 300 times.
TEST(WindowsDll, ThreadingPrimitivesLeakNoHandlesAcrossUnloads)
{
    const auto cycle = [] {
        Module probe(L"primitives_probe.dll");
        ASSERT_NE(probe.handle, nullptr) << "LoadLibrary failed: " << GetLastError();
        using Exercise = int(__cdecl *)();
        const auto exercise = reinterpret_cast<Exercise>(
            reinterpret_cast<void *>(GetProcAddress(probe.handle, "probe_exercise")));
        ASSERT_NE(exercise, nullptr);
        ASSERT_EQ(exercise(), 0) << "the step that failed";
    };
    EXPECT_LE(handlesLeftBy300(cycle), 2u);
}

// The exported function `name` of `module`, as the type of its declaration.
template <typename Function>
Function exported(HMODULE module, const char *name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}

#define AOQUAD_EXPORTED(module, name) exported<decltype(&::name)>(module, #name)

// A host that drives the outputs from its own thread between unloads: open,
// set, a short gapless playback on the worker, progress, the last error,
// the driver's description and close, 300 times, leave nothing behind
// (the host thread's locks, waits and last error included).
TEST(WindowsDll, HostInterfaceCyclesLeakNoHandlesAcrossUnloads)
{
    // Loaded by the library at its first driver call and kept loaded: its
    // instant time makes each playback take no longer than its writes.
    Module simulator(L"daqmxsim.dll");
    ASSERT_NE(simulator.handle, nullptr) << "LoadLibrary failed: " << GetLastError();
    const auto setTimeScale = AOQUAD_EXPORTED(simulator.handle, daqmxsim_set_time_scale);
    ASSERT_NE(setTimeScale, nullptr);
    ASSERT_EQ(setTimeScale(0.0), 0);

    constexpr int64 kScans = 2000;
    static float64 ramp[kScans];
    for (int64 i = 0; i < kScans; ++i)
        ramp[i] = static_cast<float64>(i) / kScans;
    const auto cycle = [] {
        Module library(L"aoquad.dll");
        ASSERT_NE(library.handle, nullptr) << "LoadLibrary failed: " << GetLastError();
        const HMODULE m = library.handle;
        const auto open = AOQUAD_EXPORTED(m, aoquad_outputs_open);
        const auto set = AOQUAD_EXPORTED(m, aoquad_outputs_set);
        const auto play = AOQUAD_EXPORTED(m, aoquad_outputs_play);
        const auto progress = AOQUAD_EXPORTED(m, aoquad_outputs_progress);
        const auto lastError = AOQUAD_EXPORTED(m, aoquad_last_error);
        const auto driverInfo = AOQUAD_EXPORTED(m, aoquad_driver_info);
        const auto close = AOQUAD_EXPORTED(m, aoquad_outputs_close);
        ASSERT_TRUE(open && set && play && progress && lastError && driverInfo && close);

        aoquad_outputs *outputs = nullptr;
        ASSERT_EQ(open(nullptr, -10.0, 10.0, &outputs), 0);
        const float64 zero[4] = {0.0, 0.0, 0.0, 0.0};
        EXPECT_EQ(set(outputs, zero), 0);
        // Blocks of 250 scans at 1000 scans/s: the start hands the driver
        // its half-second buffer (two blocks), the worker writes the rest.
        EXPECT_EQ(play(outputs, ramp, ramp, ramp, ramp, kScans, 1000.0, 250), 0);
        int64 generated = 0;
        EXPECT_EQ(progress(outputs, &generated), 0);
        EXPECT_EQ(generated, kScans);
        // A refused call leaves this thread a last error to read.
        EXPECT_EQ(progress(nullptr, &generated), AOQUAD_ERROR_INVALID_HANDLE);
        char text[2048];
        EXPECT_EQ(lastError(text, sizeof text), AOQUAD_ERROR_INVALID_HANDLE);
        EXPECT_EQ(driverInfo(text, sizeof text), 0);
        EXPECT_NE(std::strstr(text, "device: "), nullptr) << text;
        EXPECT_EQ(close(outputs), 0);
    };
    EXPECT_LE(handlesLeftBy300(cycle), 2u);
    EXPECT_EQ(setTimeScale(1.0), 0);
}

// A string of a file's version resource, or "" when it has none.
std::string versionString(const std::vector<char> &info, const wchar_t *name)
{
    void *value = nullptr;
    UINT length = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(info.data(), key.c_str(), &value, &length) || length == 0)
        return "";
    const std::wstring text(static_cast<const wchar_t *>(value));
    return std::string(text.begin(), text.end());
}

// Each of the three files says what it is, for which architecture, in which
// version and by whom, so that the 32-bit and 64-bit builds can be told apart.
TEST(WindowsDll, VersionResourcesNameFileVersionMakersAndArchitecture)
{
    const std::string bits = sizeof(void *) == 8 ? "(64-bit)" : "(32-bit)";
    const struct {
        const wchar_t *file;
        DWORD type;
    } kFiles[] = {{L"aoquad.dll", VFT_DLL}, {L"daqmxsim.dll", VFT_DLL}, {L"aoquad-run.exe", VFT_APP}};
    for (const auto &f : kFiles) {
        const std::wstring path = besideThisProgram(f.file);
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        ASSERT_GT(size, 0u) << "no version resource: " << GetLastError();
        std::vector<char> info(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

        EXPECT_EQ(versionString(info, L"FileVersion"), AOQUAD_VERSION);
        EXPECT_EQ(versionString(info, L"CompanyName"), "the aoquad developers");
        EXPECT_NE(versionString(info, L"LegalCopyright").find("MIT"), std::string::npos);
        const std::string description = versionString(info, L"FileDescription");
        EXPECT_EQ(description.substr(description.size() - bits.size()), bits) << description;
        const std::wstring file(f.file);
        EXPECT_EQ(versionString(info, L"OriginalFilename"), std::string(file.begin(), file.end()));

        void *value = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", &value, &length));
        ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
        const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(value);
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(fixed->dwFileVersionMS,
                  static_cast<DWORD>(MAKELONG(AOQUAD_VERSION_MINOR, AOQUAD_VERSION_MAJOR)));
        EXPECT_EQ(fixed->dwFileVersionLS >> 16, static_cast<DWORD>(AOQUAD_VERSION_PATCH));
        EXPECT_EQ(fixed->dwFileType, f.type);
    }
}

// The 32-bit and the 64-bit DLL compute the sine bit for bit alike. Each
// DLL's samples of testSinus's four sines (the first 600,000 of each) must
// equal the formula with every step rounded to double, as SSE2 arithmetic
// does: x87 arithmetic in the 32-bit DLL would keep extended precision and
// round a quarter of them differently. No fixed digest: the toolchain's sin
// uses the processor's fsin, whose last bit differs between processor
// makers. The digest goes to sine-digest.txt, and the Windows CI script
// checks that both builds wrote the same one.
TEST(WindowsDll, BothArchitecturesGiveTheSameSineBits)
{
    Module library(L"aoquad.dll");
    ASSERT_NE(library.handle, nullptr) << "LoadLibrary failed: " << GetLastError();
    using Sinus = void(__cdecl *)(float64 *, int32, float64, float64, float64, float64);
    const auto sinus =
        reinterpret_cast<Sinus>(reinterpret_cast<void *>(GetProcAddress(library.handle, "mySinus")));
    ASSERT_NE(sinus, nullptr);
    constexpr int32 n = 600000;
    constexpr float64 rate = 100000.0, amplitude = 0.05;
    const double sines[4][2] = {{0.25, 0.0}, {0.5, 1.5707963}, {1.0, 1.5707963}, {2.0, 1.5707963}};
    std::vector<float64> wave(n);
    std::uint64_t digest = 1469598103934665603ull;  // FNV-1a over the samples' bits
    for (const auto &sine : sines) {
        sinus(wave.data(), n, rate, sine[0], amplitude, sine[1]);
        int32 differing = 0, first = -1;
        for (int32 i = 0; i < n; ++i) {
            volatile double step = double(i) * 6.2831852;  // each store rounds to double
            step = step * sine[0];
            step = step / rate;
            step = step + sine[1];
            volatile double value = std::sin(step);
            value = amplitude * value;
            std::uint64_t bits, expected;
            std::memcpy(&bits, &wave[i], sizeof bits);
            const double reference = value;
            std::memcpy(&expected, &reference, sizeof expected);
            if (bits != expected && differing++ == 0)
                first = i;
            digest = (digest ^ bits) * 1099511628211ull;
        }
        EXPECT_EQ(differing, 0) << "frequency " << sine[0] << ", first at sample " << first;
    }
    FILE *file = std::fopen("sine-digest.txt", "w");
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "%016llx\n", static_cast<unsigned long long>(digest));
    std::fclose(file);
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

TEST(SimulatedDriver32, EveryDriverFunctionIsStdcallButTheVariadicOnes)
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
    calls["DAQmxWriteAnalogScalarF64"].p(nullptr).u(1).f64(10.0).f64(0.0).p(nullptr);
    calls["DAQmxRegisterEveryNSamplesEvent"].p(nullptr).u(DAQmx_Val_Transferred_From_Buffer).u(10).u(0)
        .p(nullptr).p(nullptr);
    calls["DAQmxSetRuntimeEnvironment"].p("probe").p("1").p("").p("");
    // The variadic ones, with the arguments a caller passes for each type.
    float64 number = 0;
    calls["DAQmxGetSystemInfoAttribute"].u(DAQmx_Sys_NIDAQMajorVersion).p(&value);
    calls["DAQmxGetDeviceAttribute"].p("NoSuchDevice").u(DAQmx_Dev_ProductType).p(text).u(sizeof text);
    calls["DAQmxGetPhysicalChanAttribute"].p("NoSuchDeviceMod1/ao0").u(DAQmx_PhysicalChan_AO_SupportedOutputTypes)
        .p(&value).u(1);
    calls["DAQmxGetTaskAttribute"].p(nullptr).u(DAQmx_Task_Name).p(text).u(sizeof text);
    calls["DAQmxGetChanAttribute"].p(nullptr).p("").u(DAQmx_AO_Max).p(&number);
    calls["DAQmxSetChanAttribute"].p(nullptr).p("").u(DAQmx_AO_Max).f64(1.0);
    calls["DAQmxGetTimingAttribute"].p(nullptr).u(DAQmx_SampClk_Rate).p(&number);
    calls["DAQmxGetWriteAttribute"].p(nullptr).u(DAQmx_Write_NumChans).p(&value);
    calls["DAQmxSetWriteAttribute"].p(nullptr).u(DAQmx_Write_RegenMode).u(DAQmx_Val_AllowRegen);
    calls["DAQmxGetBufferAttribute"].p(nullptr).u(DAQmx_Buf_Output_BufSize).p(&value);
    calls["DAQmxSetBufferAttribute"].p(nullptr).u(DAQmx_Buf_Output_BufSize).u(10);
    calls["DAQmxSetTimingAttribute"].p(nullptr).u(DAQmx_SampQuant_SampPerChan).u64(10);
    calls["DAQmxGetTrigAttribute"].p(nullptr).u(DAQmx_DigEdge_StartTrig_Src).p(text).u(sizeof text);
    calls["DAQmxSetTrigAttribute"].p(nullptr).u(DAQmx_DigEdge_StartTrig_Src).p("/cDAQ1/PFI0");
    // Timing, triggers, exported signals and unscaled writes.
    const std::int32_t codes[4] = {0, 0, 0, 0};
    calls["DAQmxResetTimingAttribute"].p(nullptr).u(DAQmx_SampClk_Rate);
    calls["DAQmxResetTrigAttribute"].p(nullptr).u(DAQmx_StartTrig_Type);
    calls["DAQmxCfgDigEdgeStartTrig"].p(nullptr).p("/cDAQ1/PFI0").u(DAQmx_Val_Rising);
    calls["DAQmxDisableStartTrig"].p(nullptr);
    calls["DAQmxExportSignal"].p(nullptr).u(DAQmx_Val_SampleClock).p("/cDAQ1/PFI1");
    for (const char *writer : {"DAQmxWriteBinaryI16", "DAQmxWriteBinaryU16", "DAQmxWriteBinaryI32"})
        calls[writer].p(nullptr).u(1).u(0).f64(10.0).u(DAQmx_Val_GroupByScanNumber).p(codes).p(&written).p(nullptr);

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
    DAQMX_PACKAGE_FUNCTIONS(AOQUAD_PROBE)
    DAQMX_TIMING_FUNCTIONS(AOQUAD_PROBE)
#undef AOQUAD_PROBE
    // The caller removes a variadic function's arguments: it removes none.
    const auto probe_cdecl = [&](const char *name) {
        SCOPED_TRACE(name);
        const void *function = reinterpret_cast<const void *>(GetProcAddress(simulator.handle, name));
        ASSERT_NE(function, nullptr);
        Words &args = calls[name];
        ASSERT_FALSE(args.list.empty()) << "no probe arguments";
        EXPECT_EQ(bytesRemovedByCallee(function, args.list.data(), args.list.size()), 0u);
    };
#define AOQUAD_PROBE_CDECL(name) probe_cdecl(#name);
    DAQMX_ATTRIBUTE_FUNCTIONS(AOQUAD_PROBE_CDECL)
    DAQMX_TIMING_ATTRIBUTE_FUNCTIONS(AOQUAD_PROBE_CDECL)
#undef AOQUAD_PROBE_CDECL
    EXPECT_NE(task, nullptr) << "DAQmxCreateTask read its arguments wrongly";
    calls["DAQmxClearTask"].p(task);
    probe("DAQmxClearTask", StackBytes<decltype(::DAQmxClearTask)>::value);
}

#endif

}  // namespace
