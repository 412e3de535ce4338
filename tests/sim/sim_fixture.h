// What the simulator's tests share: a clean simulator for every test (time
// scale 0, no latency, waits that a stop wakes, no trace, capture or
// rules, the default devices after it), temporary files, and tasks set up
// the way the library sets them up.
#ifndef DAQMXSIM_TEST_FIXTURE_H
#define DAQMXSIM_TEST_FIXTURE_H

#include "daqmx_api.h"
#include "daqmxsim.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#define CHASSIS DAQMXSIM_CHASSIS
#define MODULE CHASSIS "Mod1"
#define ALL_OUTPUTS MODULE "/ao0:3"

inline TaskHandle handleOf(std::uintptr_t value) { return reinterpret_cast<TaskHandle>(value); }

// The calling thread's extended error text.
std::string errorText();
// The text the driver writes for `message` with a task's name.
std::string taskError(const std::string &message, const std::string &task, int32 status);


class SimTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A file name of this test's own in the temporary directory.
    std::string tempPath(const std::string &what);
    // Trace to a file of this test's own; traceLines() reads it back.
    void startTrace();
    std::vector<std::string> traceLines() const;
    std::vector<double> outputs() const;

    // "task1" (or `name`) with the four outputs, -1 to +1 V.
    TaskHandle makeTask(const char *name = "task1", double min = -1.0, double max = 1.0);
    // ... with a finite sample clock of `scans` per channel at `rate`, and
    // an output buffer of one block.
    TaskHandle makeTimedTask(std::uint64_t scans, double rate, const char *name = "task1");
    // ... that does not regenerate: the host streams `total` scans through
    // a buffer of `buffer` scans.
    TaskHandle makeStreamTask(std::uint64_t total, std::uint32_t buffer, double rate, const char *name = "task1");
    // Writes interleaved scans without auto-start; returns the status.
    int32 write(TaskHandle task, const std::vector<double> &values, int32 *written = nullptr,
                double timeout = DAQmx_Val_WaitInfinitely);

private:
    std::vector<std::string> files_;
    std::string trace_;
};

// The statuses a done callback got, in order, filled on the simulator's
// thread; register recordDone with its address.
struct DoneSeen {
    std::mutex mutex;
    std::vector<int32> statuses;
    std::vector<int32> get();
};
int32 DAQMX_CALLBACK recordDone(TaskHandle task, int32 status, void *seen);

// The task's scans generated per channel, as the driver counts them.
uInt64 generatedScans(TaskHandle task);

// `scans` scans of `channels` outputs, value 1e-4 * (channels * scan +
// channel): of four outputs within +-1 V up to 2500 scans.
std::vector<double> ramp(std::uint64_t scans, std::size_t channels = 4);

// A task of this name on these physical channels, -10 to +10 V.
TaskHandle makeTaskOn(const char *name, const char *channels);
// Writes interleaved scans of `channels` values without auto-start.
int32 writeScans(TaskHandle task, const std::vector<double> &values, std::size_t channels);

// The devices as the driver lists them (0x193B), or "status N".
std::string deviceNames();

#endif
