// Opening, setting and closing the outputs, handles that are not live, the
// last error and the driver information.
#include "host_fixture.h"

#include "daqmxsim.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using Outputs = HostFixture;

// A pair of limits that open must refuse: equal, falling, or with a NaN or an infinity at either
// end.
struct BadRange {
    double minVolts, maxVolts;
};

TEST_F(Outputs, OpenRefusesAnythingButAFiniteRisingRangeBeforeAnyDriverCall)
{
    for (const BadRange r : {BadRange{1, 1}, BadRange{2, -2}, BadRange{kNaN, 1},
                             BadRange{-1, kNaN}, BadRange{-kInf, 1}, BadRange{-1, kInf}}) {
        int sentinel = 0;
        // The handle starts as a non-null address, so finding null afterwards proves that the
        // refused open wrote it.
        aoquad_outputs *outputs = reinterpret_cast<aoquad_outputs *>(&sentinel);
        EXPECT_EQ(aoquad_outputs_open(nullptr, r.minVolts, r.maxVolts, &outputs),
                  AOQUAD_ERROR_INVALID_ARGUMENT)
            << r.minVolts << " to " << r.maxVolts;
        EXPECT_EQ(outputs, nullptr);
        EXPECT_NE(lastError().text.find("aoquad_outputs_open: "), std::string::npos);
    }
    EXPECT_EQ(aoquad_outputs_open(nullptr, -1, 1, nullptr), AOQUAD_ERROR_INVALID_ARGUMENT);
    // One check at the end covers the six ranges and the null result pointer: none of these opens
    // may have reached the driver.
    EXPECT_EQ(trace(), "");
}

TEST_F(Outputs, OpenSelfTestsTheDeviceAndReservesNothing)
{
    for (const char *device : {static_cast<const char *>(nullptr), "", DAQMXSIM_CHASSIS_NAME}) {
        aoquad_outputs *outputs = nullptr;
        silently([&] { EXPECT_EQ(aoquad_outputs_open(device, -5, 5, &outputs), 0); });
        ASSERT_NE(outputs, nullptr);
        // Each handle is listed at once, so the fixture closes it even if a later assertion ends
        // the test.
        opened_.push_back(outputs);
    }
    EXPECT_EQ(linesStartingWith(traceLines(), "DAQmxSelfTestDevice(\"" DAQMXSIM_CHASSIS_NAME "\")")
                  .size(),
              3u);
    // Together with the count above, this shows that the self-test is the only driver call an open
    // makes here: three opens, three trace lines, no task.
    EXPECT_EQ(traceLines().size(), 3u) << trace();
    EXPECT_EQ(liveTasks(), 0);
    // Three handles, all different.
    EXPECT_NE(opened_[0], opened_[1]);
    EXPECT_NE(opened_[1], opened_[2]);
}

// A device the driver does not know gives the driver's own status rather than one of the
// library's, and no handle. The text names the operation first and has the driver's message on a
// line of its own.
TEST_F(Outputs, AnUnknownDeviceIsTheDriversFailure)
{
    aoquad_outputs *outputs = nullptr;
    const int32 status = aoquad_outputs_open("NoSuchChassis", -10, 10, &outputs);
    EXPECT_EQ(status, -200220);
    EXPECT_EQ(outputs, nullptr);
    const LastError last = lastError();
    EXPECT_EQ(last.status, -200220);
    EXPECT_NE(last.text.find("self-testing the device NoSuchChassis"), std::string::npos)
        << last.text;
    EXPECT_NE(last.text.find("\nDevice identifier is invalid."), std::string::npos) << last.text;
}

TEST_F(Outputs, SetWritesAllFourLevelsAndKeepsItsTaskBetweenCalls)
{
    aoquad_outputs *outputs = openOutputs();
    const double first[4] = {0.5, -0.25, 1.0, -9.5};
    const double second[4] = {0.125, 0.0, -1.0, 9.75};
    silently([&] {
        EXPECT_EQ(aoquad_outputs_set(outputs, first), 0);
        EXPECT_EQ(held(), std::vector<double>(first, first + 4));
    });
    // The first set has made the task by now, so the second may add just one trace line, its
    // write. More lines would mean that the task was made or configured again.
    const std::size_t before = traceLines().size();
    EXPECT_EQ(aoquad_outputs_set(outputs, second), 0);
    EXPECT_EQ(held(), std::vector<double>(second, second + 4));
    ASSERT_EQ(traceLines().size(), before + 1) << "one write: " << trace();
    EXPECT_EQ(traceLines().back().rfind("DAQmxWriteAnalogF64(", 0), 0u);
    EXPECT_EQ(liveTasks(), 1);
    EXPECT_EQ(aoquad_outputs_close(outputs), 0);
    // The test has closed the handle itself and checked the status, so the fixture must not close
    // it again.
    opened_.clear();
    EXPECT_EQ(liveTasks(), 0);
    EXPECT_EQ(held(), std::vector<double>(second, second + 4)) << "the outputs hold";
}

// The level `channel` holds now.
double heldBy(const char *channel)
{
    double volts = 0;
    EXPECT_EQ(daqmxsim_get_output(channel, &volts), 0) << channel;
    return volts;
}

// A module runs one software-timed task at a time: a set on a second
// handle of the module takes it from the first handle's levels task, which
// makes its task again at its next set; a handle on another module keeps
// its task.
TEST_F(Outputs, TwoHandlesOnOneModuleSetLevelsInTurn)
{
    // The layout needs two modules in one chassis, to tell handles that share a module from one
    // that does not. TearDown puts the default layout back.
    ASSERT_EQ(daqmxsim_set_devices("cDAQ1=cDAQ-9178;cDAQ1Mod1=NI 9263;cDAQ1Mod2=NI 9263"), 0);
    aoquad_outputs *a = nullptr, *b = nullptr, *other = nullptr;
    ASSERT_EQ(aoquad_outputs_open_channels("cDAQ1Mod1/ao0:1", -1, 1, &a), 0) << lastError().text;
    opened_.push_back(a);
    // The module is spelled in capitals on purpose: it must be recognised as the one handle a
    // uses, and the level set here is read back below as cDAQ1Mod1/ao3.
    ASSERT_EQ(aoquad_outputs_open_channels("CDAQ1MOD1/ao3", -1, 1, &b), 0) << lastError().text;
    opened_.push_back(b);
    ASSERT_EQ(aoquad_outputs_open_channels("cDAQ1Mod2/ao0", -1, 1, &other), 0) << lastError().text;
    opened_.push_back(other);
    // Handles a and b take the module from each other on each turn, and what a set must hold after
    // b's task has replaced its own. On turn 2, a sets 0.2 and -0.2 and b sets 0.3.
    for (int turn = 0; turn < 3; ++turn) {
        SCOPED_TRACE(turn);
        const double first[2] = {0.1 * turn, -0.1 * turn};
        const double second = 0.5 - 0.1 * turn;
        ASSERT_EQ(aoquad_outputs_set_n(a, first, 2), 0) << lastError().text;
        ASSERT_EQ(aoquad_outputs_set_n(b, &second, 1), 0) << lastError().text;
        EXPECT_EQ(heldBy("cDAQ1Mod1/ao0"), first[0]) << "the outputs hold";
        EXPECT_EQ(heldBy("cDAQ1Mod1/ao1"), first[1]);
        EXPECT_EQ(heldBy("cDAQ1Mod1/ao3"), second);
        ASSERT_EQ(aoquad_outputs_set_n(other, &second, 1), 0) << lastError().text;
        EXPECT_EQ(heldBy("cDAQ1Mod2/ao0"), second);
    }
    // Three handles have set levels but two tasks live: b set last on the shared module, so a's
    // task is gone.
    EXPECT_EQ(liveTasks(), 2) << "b's levels task and the other module's";
    const std::size_t tasks = linesStartingWith(traceLines(), "DAQmxCreateTask").size();
    // Handle a stays idle here, so nobody competes for a module: b and other write through the
    // tasks they have, and the count of created tasks must not move.
    for (int i = 0; i < 3; ++i) {
        const double level = 0.25 * i;
        ASSERT_EQ(aoquad_outputs_set_n(other, &level, 1), 0) << lastError().text;
        ASSERT_EQ(aoquad_outputs_set_n(b, &level, 1), 0) << lastError().text;
    }
    EXPECT_EQ(linesStartingWith(traceLines(), "DAQmxCreateTask").size(), tasks)
        << "a handle on another module keeps its task: " << trace();
    // A start takes the module from another handle's levels task too; while
    // it plays, the module is its own.
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    // 2000 scans at 1000 a second are two seconds of signal, so with a time scale of 1 the
    // playback is still running when b tries to set its level.
    const TestSignal signal(2000);
    const double *ch[2] = {signal.channel(0), signal.channel(1)};
    ASSERT_EQ(aoquad_outputs_start_n(a, ch, 2, signal.nObs, 1000.0, 0), 0) << lastError().text;
    const double level = 0.75;
    // While a plays, b's set gets the driver's status for a resource in use instead of taking the
    // module. Once a is aborted the same set succeeds.
    EXPECT_EQ(aoquad_outputs_set_n(b, &level, 1), -50103);
    ASSERT_EQ(aoquad_outputs_abort(a), 0);
    EXPECT_EQ(aoquad_outputs_set_n(b, &level, 1), 0) << lastError().text;
    EXPECT_EQ(heldBy("cDAQ1Mod1/ao3"), level);
    for (aoquad_outputs *o : opened_) EXPECT_EQ(aoquad_outputs_close(o), 0);
    opened_.clear();
    EXPECT_EQ(liveTasks(), 0);
}

// Two threads set levels on two handles of one module while a third closes
// one of them: each set succeeds, or meets the other's task at the same
// moment (the driver's -50103), or the closed handle; nothing is left.
TEST_F(Outputs, SetsOnTwoHandlesOfOneModuleFromTwoThreadsAndACloseMeanwhile)
{
    aoquad_outputs *a = nullptr, *b = nullptr;
    ASSERT_EQ(aoquad_outputs_open_channels("cDAQ1Mod1/ao0:1", -1, 1, &a), 0) << lastError().text;
    ASSERT_EQ(aoquad_outputs_open_channels("cDAQ1Mod1/ao2:3", -1, 1, &b), 0) << lastError().text;
    std::atomic<int> unexpected{0}, succeeded{0};
    std::atomic<bool> closed{false};
    // The loop has no fixed length: it runs until the close is seen and then for 200 more sets, so
    // both threads also work on past it. The levels run from 0 to 0.499 and start again at i =
    // 500, well within the range of -1 to 1.
    const auto setMany = [&](aoquad_outputs *o) {
        // Until a while after the close.
        for (int i = 0, after = 0; after < 200; ++i) {
            if (closed.load())
                ++after;
            const double levels[2] = {0.001 * (i % 500), -0.001 * (i % 500)};
            const int32 status = aoquad_outputs_set_n(o, levels, 2);
            if (status == 0)
                ++succeeded;
            else if (status != -50103 && !(status == AOQUAD_ERROR_INVALID_HANDLE && o == a))
                ++unexpected;
        }
    };
    std::thread first(setMany, a), second(setMany, b);
    std::thread closing([&] {
        // The pause lets both threads get some sets done first, so that the close falls among
        // them. The flag is raised only after the close has returned.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(aoquad_outputs_close(a), 0);
        closed = true;
    });
    first.join();
    second.join();
    closing.join();
    EXPECT_GT(succeeded.load(), 0);
    EXPECT_EQ(unexpected.load(), 0);
    // With the other threads joined, nothing competes for the module: b must work at the first
    // try, whatever the close of a interrupted.
    const double level = 0.5;
    const double levels[2] = {level, level};
    EXPECT_EQ(aoquad_outputs_set_n(b, levels, 2), 0) << lastError().text;
    EXPECT_EQ(aoquad_outputs_close(b), 0);
    EXPECT_EQ(liveTasks(), 0);
}

// One refusal by the driver: the range given to open, the levels given to set, and the status and
// message that must come back.
struct RefusedLevels {
    const char *what;
    double minVolts, maxVolts;
    double levels[4];
    int32 status;
    const char *driverText;
};

// Both opens succeed, even with -12 to 12 volts, because an open makes no task; the refusal comes
// with the first set. In the first case 1.5 lies outside -1 to 1, in the second the range itself
// is refused although the levels are 0. The task made for the failed set must be gone afterwards.
TEST_F(Outputs, TheDriverRefusesLevelsOutsideTheRangeAndNoTaskIsLeft)
{
    const RefusedLevels cases[] = {
        {"a level outside the declared range", -1, 1, {0, 0, 1.5, 0}, -200561,
         "Attempted writing analog data that is too large or too small."},
        {"a range beyond the module's", -12, 12, {0, 0, 0, 0}, -200077,
         "Requested value is not a supported value for this property."},
    };
    for (const RefusedLevels &c : cases) {
        SCOPED_TRACE(c.what);
        aoquad_outputs *outputs = openOutputs(c.minVolts, c.maxVolts);
        EXPECT_EQ(aoquad_outputs_set(outputs, c.levels), c.status);
        const LastError last = lastError();
        EXPECT_EQ(last.status, c.status);
        EXPECT_EQ(last.text.rfind("aoquad_outputs_set: ", 0), 0u) << last.text;
        EXPECT_NE(last.text.find(c.driverText), std::string::npos) << last.text;
        EXPECT_EQ(liveTasks(), 0);
    }
}

TEST_F(Outputs, SetRefusesANullLevelsArray)
{
    aoquad_outputs *outputs = openOutputs();
    // The trace length is taken after the open, so its self-test is not counted and the refused
    // set must add nothing.
    const std::size_t before = traceLines().size();
    EXPECT_EQ(aoquad_outputs_set(outputs, nullptr), AOQUAD_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(traceLines().size(), before);
}

// Every function that takes a handle, called with `handle`.
std::vector<int32> callEveryFunction(aoquad_outputs *handle)
{
    const double levels[4] = {};
    int64 generated = -1;
    // A braced list is evaluated from left to right, so close comes last, and the last error after
    // this function is the one close left. The four zeros serve both as levels and as a
    // four-sample signal for each channel.
    std::vector<int32> results = {
        aoquad_outputs_set(handle, levels),
        aoquad_outputs_play(handle, levels, levels, levels, levels, 4, 1000, 0),
        aoquad_outputs_start(handle, levels, levels, levels, levels, 4, 1000, 0),
        aoquad_outputs_wait(handle, 0),
        aoquad_outputs_progress(handle, &generated),
        aoquad_outputs_abort(handle),
        aoquad_outputs_close(handle),
    };
    EXPECT_EQ(generated, -1) << "nothing written through a dead handle";
    return results;
}

TEST_F(Outputs, HandlesThatAreNotLiveAreRefusedWithoutACrash)
{
    aoquad_outputs *closed = openOutputs();
    ASSERT_EQ(aoquad_outputs_close(closed), 0);
    opened_.clear();
    aoquad_outputs *live = openOutputs();
    int local = 0;
    // Besides null and a closed handle, these are readable memory that holds no handle, an address
    // 16 bytes past a live handle, and the highest address, which could not be read. A check that
    // looked into the memory would fail on some of them.
    aoquad_outputs *const handles[] = {
        nullptr,
        closed,
        reinterpret_cast<aoquad_outputs *>(&local),
        reinterpret_cast<aoquad_outputs *>(reinterpret_cast<std::uintptr_t>(live) + 16),
        reinterpret_cast<aoquad_outputs *>(~std::uintptr_t{0}),
    };
    const std::size_t before = traceLines().size();
    for (aoquad_outputs *handle : handles)
        for (const int32 status : callEveryFunction(handle))
            EXPECT_EQ(status, AOQUAD_ERROR_INVALID_HANDLE) << handle;
    EXPECT_EQ(traceLines().size(), before);
    EXPECT_EQ(lastError().text, "aoquad_outputs_close: the handle is NULL, closed or was never opened");
    const double levels[4] = {};
    EXPECT_EQ(aoquad_outputs_set(live, levels), 0) << "the live handle still works";
}

TEST_F(Outputs, WaitAndProgressBeforeAnyPlaybackAreZero)
{
    // With nothing played there is nothing to wait for, so a limit of -1 must return as well as a
    // limit of 0. The NaN is refused as an argument, although no playback exists.
    aoquad_outputs *outputs = openOutputs();
    int64 generated = -1;
    EXPECT_EQ(aoquad_outputs_wait(outputs, 0), 0);
    EXPECT_EQ(aoquad_outputs_wait(outputs, -1), 0);
    EXPECT_EQ(aoquad_outputs_progress(outputs, &generated), 0);
    EXPECT_EQ(generated, 0);
    EXPECT_EQ(aoquad_outputs_abort(outputs), 0);
    EXPECT_EQ(aoquad_outputs_progress(outputs, nullptr), AOQUAD_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(aoquad_outputs_wait(outputs, kNaN), AOQUAD_ERROR_INVALID_ARGUMENT);
}

TEST_F(Outputs, LastErrorIsPerThreadAndCutShortSafely)
{
    EXPECT_EQ(aoquad_outputs_close(nullptr), AOQUAD_ERROR_INVALID_HANDLE);
    const std::string full = lastError().text;
    // Nine bytes hold the first 8 characters and the terminating zero. The fill of '#' makes any
    // byte that was not written show up in the comparison.
    char small[9];
    std::memset(small, '#', sizeof small);
    EXPECT_EQ(aoquad_last_error(small, sizeof small), AOQUAD_ERROR_INVALID_HANDLE);
    EXPECT_EQ(std::string(small), full.substr(0, 8));
    // A size of 0 asks for the status alone: a null buffer is accepted, and a real one keeps its
    // byte.
    EXPECT_EQ(aoquad_last_error(nullptr, 0), AOQUAD_ERROR_INVALID_HANDLE);
    char untouched = '#';
    EXPECT_EQ(aoquad_last_error(&untouched, 0), AOQUAD_ERROR_INVALID_HANDLE);
    EXPECT_EQ(untouched, '#');

    // Another thread has its own, and a success leaves the last failure.
    LastError other{-1, "-"};
    std::thread([&] { other = lastError(); }).join();
    EXPECT_EQ(other.status, 0);
    EXPECT_EQ(other.text, "");
    // This open succeeds, and the check after it shows that the earlier failure is still reported.
    openOutputs();
    EXPECT_EQ(lastError().status, AOQUAD_ERROR_INVALID_HANDLE);
}

// The text is read twice, before and after an open: the device line goes from none open to the
// chassis, and its module is then listed too.
TEST_F(Outputs, DriverInfoNamesTheDriverItsFileAndTheNewestDevice)
{
    char text[2048];
    EXPECT_EQ(aoquad_driver_info(text, sizeof text), 0);
    const std::string before = text;
    EXPECT_NE(before.find("driver: simulated chassis"), std::string::npos) << before;
    EXPECT_NE(before.find("\nfile: "), std::string::npos) << before;
    EXPECT_NE(before.find("daqmxsim"), std::string::npos) << before;
    EXPECT_NE(before.find("\nversion: "), std::string::npos) << before;
    EXPECT_NE(before.find("\ndevice: none open"), std::string::npos) << before;
    openOutputs();
    EXPECT_EQ(aoquad_driver_info(text, sizeof text), 0);
    const std::string after = text;
    EXPECT_NE(after.find("\ndevice: " DAQMXSIM_CHASSIS_NAME " (cDAQ-9181"), std::string::npos)
        << after;
    EXPECT_NE(after.find("module " DAQMXSIM_CHASSIS_NAME "Mod1 (NI 9263"), std::string::npos)
        << after;
}

}  // namespace
