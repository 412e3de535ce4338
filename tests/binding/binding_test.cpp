// The driver binding: a missing driver library, a driver library that lacks
// a function, and the simulated chassis taken from the library's own folder.
#define AOQUAD_NO_MAIN
#include "aoquad.h"
#include "aoquad_host.h"
#include "driver_binding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using aoquad::driver::Binding;
using aoquad::driver::kStatusDriverUnavailable;
using aoquad::driver::loadBinding;

namespace {

TEST(Binding, AMissingLibraryFailsEveryCallAndSaysWhy)
{
    const std::string path = (fs::temp_directory_path() / "no-such-driver" / "nicaiu.dll").string();
    Binding b{};
    loadBinding(path.c_str(), b);
    EXPECT_FALSE(b.loaded);
    const std::string error = b.error;
    EXPECT_NE(error.find("The driver library " + path + " cannot be loaded: "), std::string::npos)
        << error;
    EXPECT_GT(error.size(), ("The driver library " + path + " cannot be loaded: ").size())
        << "the reason is given";
    TaskHandle task = nullptr;
    EXPECT_EQ(b.api.DAQmxCreateTask("task1", &task), kStatusDriverUnavailable);
    EXPECT_EQ(task, nullptr);
    EXPECT_EQ(b.api.DAQmxSelfTestDevice("cDAQ1"), kStatusDriverUnavailable);
    EXPECT_LT(kStatusDriverUnavailable, 0);
}

TEST(Binding, ALibraryThatLacksOneFunctionIsRefusedWhole)
{
    Binding b{};
    loadBinding(PARTIAL_DRIVER, b);
    EXPECT_FALSE(b.loaded);
    EXPECT_EQ(std::string(b.error), std::string("The driver function DAQmxWaitUntilTaskDone is "
                                                "missing from ") + PARTIAL_DRIVER);
    // Nothing of the partial library is used: every call takes the stand-in.
    TaskHandle task = nullptr;
    EXPECT_EQ(b.api.DAQmxCreateTask("task1", &task), kStatusDriverUnavailable);
    EXPECT_EQ(task, nullptr);
}

TEST(Binding, ADriverWithOnlyTheThirteenLoadsWithoutTheHostFunctions)
{
    Binding b{};
    loadBinding(THIRTEEN_DRIVER, b);
    ASSERT_TRUE(b.loaded) << b.error;
    EXPECT_EQ(std::string(b.path), THIRTEEN_DRIVER);
#define AOQUAD_EXPECT_MISSING(name) EXPECT_EQ(b.host.name, nullptr) << #name;
    AOQUAD_BINDING_HOST_FUNCTIONS(AOQUAD_EXPECT_MISSING)
#undef AOQUAD_EXPECT_MISSING
}

// Every function the binding resolves is one the library calls: the
// write-space query, which the player needs not, is left out.
TEST(Binding, ResolvesOnlyTheFunctionsTheLibraryCalls)
{
    const std::vector<std::string> called = {
        "DAQmxSetWriteRegenMode", "DAQmxGetWriteTotalSampPerChanGenerated", "DAQmxIsTaskDone",
        "DAQmxTaskControl",
        "DAQmxGetErrorString", "DAQmxGetSysNIDAQMajorVersion", "DAQmxGetSysNIDAQMinorVersion",
        "DAQmxGetDevProductType", "DAQmxGetDevIsSimulated"};
    std::vector<std::string> resolved;
#define AOQUAD_NAME(name) resolved.push_back(#name);
    AOQUAD_BINDING_HOST_FUNCTIONS(AOQUAD_NAME)
#undef AOQUAD_NAME
    EXPECT_EQ(resolved, called);
}

TEST(Binding, TheSimulatedChassisLoadsWhole)
{
    Binding b{};
    loadBinding(SIMULATED_DRIVER, b);
    ASSERT_TRUE(b.loaded) << b.error;
    EXPECT_EQ(b.api.DAQmxSelfTestDevice("cDAQ1"), 0);
}

// --- The library, copied to a folder of its own. -----------------------

struct LoadedCopy {
    explicit LoadedCopy(const fs::path &dir)
    {
        const fs::path library = dir / fs::path(AOQUAD_LIBRARY).filename();
#if defined(_WIN32)
        handle = LoadLibraryW(library.wstring().c_str());
#else
        handle = dlopen(library.string().c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    }
    template <typename F>
    F find(const char *name) const
    {
#if defined(_WIN32)
        return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(handle, name)));
#else
        return reinterpret_cast<F>(dlsym(handle, name));
#endif
    }
#if defined(_WIN32)
    HMODULE handle = nullptr;
#else
    void *handle = nullptr;
#endif
};

// Folders of this process's own, so that builds testing at once keep apart.
fs::path scratch(const std::string &name)
{
#if defined(_WIN32)
    const long pid = static_cast<long>(GetCurrentProcessId());
#else
    const long pid = static_cast<long>(getpid());
#endif
    return fs::temp_directory_path() / ("aoquad-binding-" + std::to_string(pid) + "-" + name);
}

fs::path freshFolder(const char *name)
{
    const fs::path dir = scratch(name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(AOQUAD_LIBRARY, dir / fs::path(AOQUAD_LIBRARY).filename());
    return dir;
}

using Play = int32(AOQUAD_CALL *)(const float64 *, const float64 *, const float64 *,
                                  const float64 *, int32, float64, int32);
using Print = int32(AOQUAD_CALL *)(const float64 *, int32);

std::string playTen(const LoadedCopy &copy, int32 &result)
{
    const double v[10] = {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1};
    const auto play = copy.find<Play>("aoquad_play_4ch");
    EXPECT_NE(play, nullptr);
    std::FILE *input = std::freopen(
        scratch("input").string().c_str(), "w+", stdin);
    EXPECT_NE(input, nullptr);
    std::fputs("x", stdin);
    std::rewind(stdin);
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    result = play(v, v, v, v, 10, 1.0e5, 10);
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

TEST(Binding, WithoutTheDriverBesideItTheLibraryLoadsAndItsCallsFailCleanly)
{
    const fs::path dir = freshFolder("alone");
    const LoadedCopy copy(dir);
    ASSERT_NE(copy.handle, nullptr);

    // The signal routines work without any driver.
    const double one[1] = {0.1};
    const auto print = copy.find<Print>("printSignal");
    ASSERT_NE(print, nullptr);
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(print(one, 1), 0);
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[+0.100] (1 samples)\n");

    int32 result = -1;
    const std::string out = playTen(copy, result);
    EXPECT_EQ(result, 1);
    const std::string simulator = fs::path(SIMULATED_DRIVER).filename().string();
    EXPECT_NE(out.find("DAQmx Error: The driver library "), std::string::npos) << out;
    EXPECT_NE(out.find(simulator + " cannot be loaded: "), std::string::npos) << out;
    EXPECT_NE(out.find(dir.filename().string()), std::string::npos) << "names the folder: " << out;
}

// Removes this process's folders at the end; a DLL still loaded on Windows
// stays behind.
class ScratchCleanup : public ::testing::Environment {
public:
    void TearDown() override
    {
        std::error_code ignored;
        for (const char *name : {"alone", "with-chassis", "relative", "with-thirteen", "input",
                                 "long-ascii", "long-cjk"})
            fs::remove_all(scratch(name), ignored);
    }
};
const auto *const cleanup = ::testing::AddGlobalTestEnvironment(new ScratchCleanup);

TEST(Binding, TheSimulatedChassisIsTakenFromTheLibrarysOwnFolder)
{
    const fs::path dir = freshFolder("with-chassis");
    fs::copy_file(SIMULATED_DRIVER, dir / fs::path(SIMULATED_DRIVER).filename());
    const LoadedCopy copy(dir);
    ASSERT_NE(copy.handle, nullptr);
    int32 result = -1;
    const std::string out = playTen(copy, result);
    EXPECT_EQ(result, 0) << out;
    EXPECT_EQ(out.find("DAQmx Error"), std::string::npos) << out;
}

// `path` as the file functions take it however long it is: on Windows with
// the extended-length prefix.
fs::path extended(const fs::path &path)
{
#if defined(_WIN32)
    return fs::path(L"\\\\?\\" + fs::absolute(path).wstring());
#else
    return path;
#endif
}

// Removes the folder `dir` and all in it (left by an earlier run whose
// process had the same id, as wine's processes do), however long its path.
void removeTree(const fs::path &dir)
{
#if defined(_WIN32)
    // The C++ library's remove_all fails past MAX_PATH here.
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((dir.wstring() + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            const fs::path path = dir.wstring() + L"\\" + name;
            if (name == L"." || name == L"..")
                continue;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                removeTree(path);
            else
                DeleteFileW(path.wstring().c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(dir.wstring().c_str());
#else
    fs::remove_all(dir);
#endif
}

// The library and the simulated chassis in a folder whose path is at least
// `characters` characters long, made of folders named with `piece` (one
// character) repeated `perFolder` times.
fs::path longFolder(const char *name, const char *piece, std::size_t perFolder,
                    std::size_t characters)
{
    fs::path dir = scratch(name);
    removeTree(extended(dir));
    std::string folder;
    for (std::size_t i = 0; i < perFolder; ++i)
        folder += piece;
    std::size_t length = fs::absolute(dir).u8string().size();
    while (length < characters) {
        dir /= fs::u8path(folder);
        length += perFolder + 1;
    }
    fs::create_directories(extended(dir));
    for (const char *file : {AOQUAD_LIBRARY, SIMULATED_DRIVER})
        fs::copy_file(file, extended(dir / fs::path(file).filename()));
    return extended(dir);
}

// Folders longer than the classic 260 characters of Windows, in ASCII and
// in CJK (three bytes each in UTF-8): the chassis beside the library is
// found (it was not: "Windows error 122", "the folder's path is too long").
TEST(Binding, TheChassisIsFoundBesideTheLibraryInALongFolder)
{
    const struct {
        const char *name;
        const char *piece;
        std::size_t perFolder;
        std::size_t characters;
    } kCases[] = {
        {"long-ascii", "a", 120, 600},
        {"long-cjk", "\xe6\xbc\xa2", 80, 441},  // U+6F22
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        const LoadedCopy copy(longFolder(c.name, c.piece, c.perFolder, c.characters));
        ASSERT_NE(copy.handle, nullptr);
        int32 result = -1;
        const std::string out = playTen(copy, result);
        EXPECT_EQ(result, 0) << out;
        EXPECT_EQ(out.find("DAQmx Error"), std::string::npos) << out;
    }
}

// A host that loads the library by a relative path and then changes
// directory (MATLAB's cd) still finds the simulated chassis beside it.
TEST(Binding, TheChassisIsFoundAfterAHostLoadedByRelativePathChangesDirectory)
{
    const fs::path dir = freshFolder("relative");
    fs::copy_file(SIMULATED_DRIVER, dir / fs::path(SIMULATED_DRIVER).filename());
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    const LoadedCopy copy(".");
    fs::current_path(dir.parent_path());
    ASSERT_NE(copy.handle, nullptr);
    int32 result = -1;
    const std::string out = playTen(copy, result);
    fs::current_path(before);
    EXPECT_EQ(result, 0) << out;
    EXPECT_EQ(out.find("DAQmx Error"), std::string::npos) << out;
}

}  // namespace

namespace {

using Open = int32(AOQUAD_CALL *)(const char *, float64, float64, aoquad_outputs **);
using HostPlay = int32(AOQUAD_CALL *)(aoquad_outputs *, const float64 *, const float64 *,
                                      const float64 *, const float64 *, int64, float64, int32);
using Close = int32(AOQUAD_CALL *)(aoquad_outputs *);
using LastErrorText = int32(AOQUAD_CALL *)(char *, int32);

TEST(Binding, WithOnlyTheThirteenTheConsoleFunctionsWorkAndPlaybackNamesTheMissingFunction)
{
    const fs::path dir = freshFolder("with-thirteen");
    const fs::path driver = dir / fs::path(SIMULATED_DRIVER).filename();
    fs::copy_file(THIRTEEN_DRIVER, driver);
    const LoadedCopy copy(dir);
    ASSERT_NE(copy.handle, nullptr);
    int32 result = -1;
    const std::string out = playTen(copy, result);
    EXPECT_EQ(result, 0) << out;

    const auto open = copy.find<Open>("aoquad_outputs_open");
    const auto play = copy.find<HostPlay>("aoquad_outputs_play");
    const auto close = copy.find<Close>("aoquad_outputs_close");
    const auto lastError = copy.find<LastErrorText>("aoquad_last_error");
    ASSERT_TRUE(open && play && close && lastError);
    aoquad_outputs *outputs = nullptr;
    ASSERT_EQ(open(nullptr, -1, 1, &outputs), 0);
    const double v[4] = {0, 0, 0, 0};
    EXPECT_EQ(play(outputs, v, v, v, v, 4, 1000.0, 0), AOQUAD_ERROR_DRIVER_MISSING);
    char text[2048];
    EXPECT_EQ(lastError(text, sizeof text), AOQUAD_ERROR_DRIVER_MISSING);
    EXPECT_NE(std::string(text).find("the driver function DAQmxSetWriteRegenMode is missing from "),
              std::string::npos)
        << text;
    EXPECT_NE(std::string(text).find(dir.filename().string()), std::string::npos) << text;
    EXPECT_EQ(close(outputs), 0);
}

}  // namespace
