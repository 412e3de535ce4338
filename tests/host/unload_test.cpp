// A host that loads the library at run time and unloads it while it still
// holds handles, as MATLAB's unloadlibrary does: the library stays loaded
// once it has opened a handle, a playback goes on, the handles keep working
// through the functions the host looked up, and a handle of an earlier load
// (or of another copy of the library) is never taken for one of this load.
//
// Each test runs in a process of its own: the first open pins the library
// for the rest of the process.
#include "aoquad_host.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The driver's "the module is reserved by another task", and its "a task
// of this name exists already", which two loads must never run into.
constexpr int32 kReserved = -50103;
constexpr int32 kDuplicateTask = -200089;

struct Functions {
    decltype(&aoquad_outputs_open) open;
    decltype(&aoquad_outputs_set) set;
    decltype(&aoquad_outputs_start) start;
    decltype(&aoquad_outputs_wait) wait;
    decltype(&aoquad_outputs_progress) progress;
    decltype(&aoquad_outputs_abort) abort;
    decltype(&aoquad_outputs_close) close;
    decltype(&aoquad_last_error) lastError;
};

// The library loaded from `path`, its functions looked up by name.
class Loaded {
public:
    explicit Loaded(const std::string &path)
    {
#if defined(_WIN32)
        module_ = LoadLibraryA(path.c_str());
#else
        module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
        if (module_ == nullptr)
            return;
        find(f.open, "aoquad_outputs_open");
        find(f.set, "aoquad_outputs_set");
        find(f.start, "aoquad_outputs_start");
        find(f.wait, "aoquad_outputs_wait");
        find(f.progress, "aoquad_outputs_progress");
        find(f.abort, "aoquad_outputs_abort");
        find(f.close, "aoquad_outputs_close");
        find(f.lastError, "aoquad_last_error");
    }
    ~Loaded() { unload(); }
    Loaded(const Loaded &) = delete;
    Loaded &operator=(const Loaded &) = delete;

    bool ok() const { return module_ != nullptr && complete_; }
    // Gives up the host's reference, as an unload does.
    void unload()
    {
        if (module_ == nullptr)
            return;
#if defined(_WIN32)
        FreeLibrary(static_cast<HMODULE>(module_));
#else
        dlclose(module_);
#endif
        module_ = nullptr;
    }

    // The functions as the host saved them: still called after an unload.
    Functions f{};

private:
    template <typename F>
    void find(F &function, const char *name)
    {
#if defined(_WIN32)
        function = reinterpret_cast<F>(
            reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(module_), name)));
#else
        function = reinterpret_cast<F>(dlsym(module_, name));
#endif
        complete_ = complete_ && function != nullptr;
    }

    void *module_ = nullptr;
    bool complete_ = true;
};

std::string lastError(const Functions &f)
{
    char text[2048] = "";
    f.lastError(text, sizeof text);
    return text;
}

aoquad_outputs *openOutputs(const Functions &f)
{
    aoquad_outputs *outputs = nullptr;
    const int32 status = f.open(nullptr, -10.0, 10.0, &outputs);
    EXPECT_EQ(status, 0) << lastError(f);
    return outputs;
}

const double kLevels[4] = {0.5, -0.5, 0.25, -0.25};

// Unloading 0.3 s into a playback of 2,000,000 scans (20 s at 100,000
// scans/s) used to unmap the code its worker runs in.
TEST(Unload, DuringAPlaybackLeavesItRunningAndItsHandleWorking)
{
    Loaded library(AOQUAD_LIBRARY);
    ASSERT_TRUE(library.ok());
    const Functions f = library.f;
    aoquad_outputs *outputs = openOutputs(f);
    ASSERT_NE(outputs, nullptr);
    constexpr int64 kScans = 2000000;
    std::vector<double> ramp(kScans);
    for (int64 i = 0; i < kScans; ++i)
        ramp[static_cast<std::size_t>(i)] = static_cast<double>(i % 1000) / 1000.0;
    ASSERT_EQ(f.start(outputs, ramp.data(), ramp.data(), ramp.data(), ramp.data(), kScans,
                      100000.0, 0),
              0)
        << lastError(f);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    library.unload();

    int64 before = 0, after = 0;
    EXPECT_EQ(f.progress(outputs, &before), 0) << lastError(f);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(f.progress(outputs, &after), 0) << lastError(f);
    EXPECT_GT(after, before) << "the playback went on";
    EXPECT_LT(after, kScans);
    EXPECT_EQ(f.wait(outputs, 0.01), AOQUAD_ERROR_TIMED_OUT);
    EXPECT_EQ(f.abort(outputs), 0) << lastError(f);
    EXPECT_EQ(f.wait(outputs, -1.0), AOQUAD_ERROR_ABORTED);
    EXPECT_EQ(f.close(outputs), 0) << lastError(f);
    EXPECT_EQ(f.set(outputs, kLevels), AOQUAD_ERROR_INVALID_HANDLE);
}

// A closed handle used to come back as the first handle of the next load:
// a set on it reached the new load's outputs.
TEST(Unload, AHandleClosedBeforeAReloadIsRefusedAfterIt)
{
    aoquad_outputs *old = nullptr;
    {
        Loaded first(AOQUAD_LIBRARY);
        ASSERT_TRUE(first.ok());
        old = openOutputs(first.f);
        ASSERT_EQ(first.f.close(old), 0);
    }
    Loaded second(AOQUAD_LIBRARY);
    ASSERT_TRUE(second.ok());
    aoquad_outputs *outputs = openOutputs(second.f);
    EXPECT_NE(outputs, old);
    EXPECT_EQ(second.f.set(old, kLevels), AOQUAD_ERROR_INVALID_HANDLE);
    EXPECT_EQ(second.f.close(old), AOQUAD_ERROR_INVALID_HANDLE);
    EXPECT_EQ(second.f.set(outputs, kLevels), 0) << lastError(second.f);
    EXPECT_EQ(second.f.close(outputs), 0) << lastError(second.f);
}

// A handle left open keeps its task on the module; the next load's handle
// is another, and its task another name: the module may be reserved, but
// no name is used twice.
TEST(Unload, AHandleLeftOpenAcrossAReloadKeepsItsModule)
{
    aoquad_outputs *kept = nullptr;
    Functions saved{};
    {
        Loaded first(AOQUAD_LIBRARY);
        ASSERT_TRUE(first.ok());
        saved = first.f;
        kept = openOutputs(saved);
        ASSERT_EQ(saved.set(kept, kLevels), 0) << lastError(saved);
    }
    Loaded second(AOQUAD_LIBRARY);
    ASSERT_TRUE(second.ok());
    aoquad_outputs *outputs = openOutputs(second.f);
    EXPECT_NE(outputs, kept);
    const int32 status = second.f.set(outputs, kLevels);
    EXPECT_TRUE(status == 0 || status == kReserved) << status << ": " << lastError(second.f);
    EXPECT_EQ(saved.set(kept, kLevels), 0) << lastError(saved);
    EXPECT_EQ(saved.close(kept), 0) << lastError(saved);
    EXPECT_EQ(second.f.set(outputs, kLevels), 0) << lastError(second.f);
    EXPECT_EQ(second.f.close(outputs), 0) << lastError(second.f);
}

bool copyFile(const std::string &from, const std::string &to)
{
#if defined(_WIN32)
    return CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
#else
    std::FILE *in = std::fopen(from.c_str(), "rb");
    std::FILE *out = in != nullptr ? std::fopen(to.c_str(), "wb") : nullptr;
    bool ok = out != nullptr;
    char chunk[65536];
    std::size_t n = 0;
    while (ok && (n = std::fread(chunk, 1, sizeof chunk, in)) > 0)
        ok = std::fwrite(chunk, 1, n, out) == n;
    if (in != nullptr)
        std::fclose(in);
    if (out != nullptr)
        ok = std::fclose(out) == 0 && ok;
    return ok;
#endif
}

std::string fileName(const std::string &path)
{
    return path.substr(path.find_last_of("/\\") + 1);
}

// Two copies of the library in one process (each its own load) count their
// handles from different bases: neither takes the other's handle.
TEST(Unload, TwoCopiesOfTheLibraryRefuseEachOthersHandles)
{
    const std::string folder = testTempFile("copy");
#if defined(_WIN32)
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr) ||
                GetLastError() == ERROR_ALREADY_EXISTS);
    const std::string copy = folder + "\\" + fileName(AOQUAD_LIBRARY);
    // Its own simulated chassis beside it: a chassis of its own.
    ASSERT_TRUE(copyFile(DAQMXSIM_LIBRARY, folder + "\\" + fileName(DAQMXSIM_LIBRARY)));
#else
    ASSERT_TRUE(mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST);
    const std::string copy = folder + "/" + fileName(AOQUAD_LIBRARY);
    // The same simulated chassis: the loader takes the file it has loaded.
    const std::string sim = folder + "/" + fileName(DAQMXSIM_LIBRARY);
    unlink(sim.c_str());
    ASSERT_EQ(symlink(DAQMXSIM_LIBRARY, sim.c_str()), 0);
#endif
    ASSERT_TRUE(copyFile(AOQUAD_LIBRARY, copy));
    Loaded original(AOQUAD_LIBRARY);
    Loaded other(copy);
    ASSERT_TRUE(original.ok());
    ASSERT_TRUE(other.ok());
    aoquad_outputs *a = openOutputs(original.f);
    aoquad_outputs *b = openOutputs(other.f);
    EXPECT_NE(a, b);
    EXPECT_EQ(original.f.set(b, kLevels), AOQUAD_ERROR_INVALID_HANDLE);
    EXPECT_EQ(other.f.set(a, kLevels), AOQUAD_ERROR_INVALID_HANDLE);
    EXPECT_EQ(original.f.set(a, kLevels), 0) << lastError(original.f);
    const int32 status = other.f.set(b, kLevels);
    EXPECT_TRUE(status == 0 || status == kReserved) << status << ": " << lastError(other.f);
    EXPECT_NE(status, kDuplicateTask);
    EXPECT_EQ(original.f.close(a), 0) << lastError(original.f);
    EXPECT_EQ(other.f.close(b), 0) << lastError(other.f);
}

}  // namespace
