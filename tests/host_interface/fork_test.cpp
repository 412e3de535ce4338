// A host that forks while a playback runs (a Python worker pool, a shell
// command run by fork and exec): the child has none of the parent's
// threads, so the parent's handles are not the child's. The child must
// neither hang on them nor touch the parent's playback, and may open
// outputs of its own.
#include "host_fixture.h"

#include "daqmxsim.h"

#include <chrono>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Fork = HostFixture;

const double kLevels[4] = {0.5, -0.5, 0.25, -0.25};

// The child's part: 0 when every step held, else the number of the first
// that did not.
int inTheChild(aoquad_outputs *parents)
{
    if (aoquad_outputs_set(parents, kLevels) != AOQUAD_ERROR_INVALID_HANDLE)
        return 1;
    if (aoquad_outputs_abort(parents) != AOQUAD_ERROR_INVALID_HANDLE)
        return 2;
    int64 generated = 0;
    if (aoquad_outputs_progress(parents, &generated) != AOQUAD_ERROR_INVALID_HANDLE)
        return 3;
    if (aoquad_outputs_close(parents) != AOQUAD_ERROR_INVALID_HANDLE)
        return 4;
    aoquad_outputs *own = nullptr;
    if (aoquad_outputs_open(nullptr, -10.0, 10.0, &own) != 0 || own == parents)
        return 5;
    // The parent's playback holds the module.
    const int32 set = aoquad_outputs_set(own, kLevels);
    if (set != 0 && set != -50103)
        return 6;
    if (aoquad_outputs_close(own) != 0)
        return 7;
    return 0;
}

// The child's exit status, or -1 when it had not ended after a minute (it
// is killed then).
int waitForChild(pid_t child)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// The child used to hang in close (it waited for the parent's worker,
// which it does not have) and its set was refused as busy.
TEST_F(Fork, TheChildRefusesTheParentsHandlesAtOnceAndOpensItsOwn)
{
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    aoquad_outputs *outputs = openOutputs();
    ASSERT_NE(outputs, nullptr);
    const TestSignal signal(2000000, 0.5);  // 20 s at 100,000 scans/s
    ASSERT_EQ(start(outputs, signal, 100000.0, 0), 0) << lastError().text;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(inTheChild(outputs));
    EXPECT_EQ(waitForChild(child), 0) << "the step of the child that failed";

    // The parent's playback went on untouched.
    int64 before = 0, after = 0;
    EXPECT_EQ(aoquad_outputs_progress(outputs, &before), 0) << lastError().text;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(aoquad_outputs_progress(outputs, &after), 0) << lastError().text;
    EXPECT_GT(after, before);
    EXPECT_EQ(aoquad_outputs_wait(outputs, 0.01), AOQUAD_ERROR_TIMED_OUT);
    EXPECT_EQ(aoquad_outputs_abort(outputs), 0) << lastError().text;
    EXPECT_EQ(aoquad_outputs_wait(outputs, -1.0), AOQUAD_ERROR_ABORTED);
}

}  // namespace
