// Block playback: four channels interleaved into one buffer and played as a
// series of finite, sample-clock-timed generations of one block each.
#define AOQUAD_NO_MAIN
#include "aoquad.h"

#include "common/sample_array.h"
#include "task_setup.h"

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace aoquad::console_output {
namespace {

// The interleaved copy must fit a signed 32-bit sample count (the driver's
// counts) and the address space (32 bytes per scan).
constexpr std::int64_t kMaxScans =
    (INT32_MAX / kChannels) < (PTRDIFF_MAX / (kChannels * sizeof(float64)))
        ? INT32_MAX / kChannels
        : static_cast<std::int64_t>(PTRDIFF_MAX / (kChannels * sizeof(float64)));

// Returns true once an argument has been refused, which also means the Enter prompt has been shown
// and a character read; only the first fault found is reported. The later arithmetic relies on
// these checks. A block length of 0 would give blocks that end at 0 and never pass the buffer's
// end, so the playback loop would not finish.
bool refuseOutsideDomain(const float64 *const channels[kChannels], int32 nObs,
                         int32 nSamplePerChannel)
{
    char line[160];
    for (int c = 0; c < kChannels; ++c) {
        if (channels[c] == nullptr) {
            std::snprintf(line, sizeof line, "Invalid argument: channel %d array is NULL", c);
            refuseArgument(line);
            return true;
        }
    }
    // The upper bound keeps kChannels * nObs inside int32: with a 64-bit address space it is
    // 2147483647 / 4 = 536870911 scans, or 2147483644 samples. With a 32-bit one the byte size is
    // the tighter limit, 2147483647 / 32 = 67108863 scans.
    if (nObs < 1) {
        std::snprintf(line, sizeof line, "Invalid argument: nObs is %d, it must be at least 1",
                      static_cast<int>(nObs));
    } else if (nObs > kMaxScans) {
        std::snprintf(line, sizeof line,
                      "Invalid argument: nObs is %d, at most %" PRId64
                      " samples per channel fit one interleaved buffer",
                      static_cast<int>(nObs), kMaxScans);
    } else if (nSamplePerChannel < 1) {
        std::snprintf(line, sizeof line,
                      "Invalid argument: nSamplePerChannel is %d, it must be at least 1",
                      static_cast<int>(nSamplePerChannel));
    } else {
        return false;
    }
    refuseArgument(line);
    return true;
}

// Retry rule for the self-test: any nonzero status, a positive warning included, asks for another
// attempt until selfTestDevice runs out of time or attempts. A warning that remains then still
// lets the playback go on, as only negative statuses stop it.
bool untilPassed(int32 status) { return status != 0; }

// The driver's part of a playback. Returns the first negative status of an
// examined call, with `task` still set for the epilogue, or a status >= 0.
int32 playOnChassis(const driver::Api &api, TaskHandle &task, const float64 *interleaved,
                    int32 nObs, float64 rate, int32 nSamplePerChannel, bool verbose)
{
    const int32 nSample = kChannels * nObs;
    int32 status = selfTestChassis(api, untilPassed);
    if (status < 0)
        return status;
    std::printf("res self-test: %i \n", static_cast<int>(status));

    // The handle goes straight into the caller's variable, so whichever later step fails,
    // playBlocks can pass the task to the error epilogue to be stopped and cleared.
    status = api.DAQmxCreateTask(kTaskName, &task);
    if (status < 0)
        return status;
    status = createVoltageChannels(api, task);
    if (status < 0)
        return status;
    std::printf("checking >>> %s\n", "before clktiming");
    if (verbose)
        std::printf("nObs: %i\n", static_cast<int>(nObs));
    std::printf("nSample: %i\n", static_cast<int>(nSample));
    std::printf("nSamplePerChannel: %i\n", static_cast<int>(nSamplePerChannel));
    std::printf("rate: %5.2f\n", rate);
    // Finite sampling makes each start generate nSamplePerChannel scans and then end by itself,
    // which is what lets the unlimited wait in the loop return.
    status = api.DAQmxCfgSampClkTiming(task, "", rate, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps,
                                       static_cast<uInt64>(static_cast<uInt32>(nSamplePerChannel)));
    if (status < 0)
        return status;
    std::printf("checking >>> %s\n", "after clktiming");
    std::printf("checking >>> %s\n", "before buffering");
    // Room for exactly one block per channel, matching the single write made before each start.
    status = api.DAQmxCfgOutputBuffer(task, static_cast<uInt32>(nSamplePerChannel));
    if (status < 0)
        return status;
    std::printf("checking >>> %s\n", "after buffering");
    status = api.DAQmxRegisterDoneEvent(task, 0, DoneCallback, nullptr);
    if (status < 0)
        return status;

    {
        // Block bounds in 64 bits: a block that ends past the buffer is never
        // played, whatever the block length.
        const std::int64_t blockLength = std::int64_t{kChannels} * nSamplePerChannel;
        // Bounds count interleaved samples, not scans. With nObs 10 and nSamplePerChannel 4,
        // nSample is 40 and a block is 16: blocks 0 to 16 and 16 to 32 are played, the next would
        // end at 48, so the last two scans are left out. A block longer than the whole signal
        // plays nothing and is not an error.
        int32 k = 0;
        std::int64_t iBlockBeg = 0;
        std::int64_t iBlockEnd = blockLength;
        int32 cond = iBlockEnd <= nSample ? 1 : 0;
        if (verbose) {
            std::printf("iBlockBeg: %" PRId64 " \n", iBlockBeg);
            std::printf("iBlockEnd: %" PRId64 " \n", iBlockEnd);
        }
        std::printf("cond: %i \n", static_cast<int>(cond));
        std::printf("checking >>> %s\n", "Entering the loop");
        while (cond == 1) {
            int32 written = 0;
            // Auto-start is off (the 0), so the block is already in the buffer when the task is
            // started explicitly below.
            status = api.DAQmxWriteAnalogF64(task, nSamplePerChannel, 0, DAQmx_Val_WaitInfinitely,
                                             DAQmx_Val_GroupByScanNumber,
                                             interleaved + iBlockBeg, &written, nullptr);
            if (status < 0)
                return status;
            if (verbose)
                std::printf("written: %16d \n", static_cast<int>(written));
            status = api.DAQmxStartTask(task);
            if (status < 0)
                return status;
            status = api.DAQmxWaitUntilTaskDone(task, DAQmx_Val_WaitInfinitely);
            if (status < 0)
                return status;
            // A finished finite task must be stopped before it can be started again for the next
            // block. The result is not examined.
            api.DAQmxStopTask(task);
            ++k;
            if (verbose)
                std::printf("k++ %5i \n", static_cast<int>(k));
            iBlockBeg = k * blockLength;
            iBlockEnd = (k + 1) * blockLength;
            cond = iBlockEnd <= nSample ? 1 : 0;
        }
    }

    // Cleared before the reset: the driver refuses a second live "task1",
    // and an uncleared task would hold the module.
    status = api.DAQmxClearTask(task);
    if (status < 0)
        return status;
    // Reached only after a successful run, since the error epilogue does not reset the chassis.
    // Its result is dropped and the status of the clear is returned.
    api.DAQmxResetDevice(kChassisName);
    return status;
}

// Checks the arguments, interleaves the channels and runs the driver's part, blocking until the
// last block has been generated. Callers get 0 or 1 only; the driver's own error text goes to
// standard output. `verbose` changes what is printed, never what is played.
int32 playBlocks(const float64 *const channels[kChannels], int32 nObs, float64 rate,
                 int32 nSamplePerChannel, bool verbose)
{
    if (verbose)
        std::printf("rate: %5.2g\n", rate);
    if (refuseOutsideDomain(channels, nObs, nSamplePerChannel))
        return 1;

    const int32 nSample = kChannels * nObs;
    const SampleArray interleaved = allocateSamples(static_cast<std::size_t>(nSample));
    // Refused before driver::api() is reached, so there is no task to clean up here.
    if (!interleaved) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "Out of memory: the interleaved buffer of %d samples (%" PRIu64
                      " bytes) cannot be allocated",
                      static_cast<int>(nSample),
                      static_cast<std::uint64_t>(nSample) * sizeof(float64));
        refuseArgument(line);
        return 1;
    }
    prepareSignalInterleaved4Ch(interleaved.get(), channels[0], channels[1], channels[2],
                                channels[3], nObs);
    printSignal(interleaved.get(), nSample);

    const driver::Api &api = driver::api();
    TaskHandle task = nullptr;
    const int32 status =
        playOnChassis(api, task, interleaved.get(), nObs, rate, nSamplePerChannel, verbose);
    // Positive statuses are driver warnings and count as success.
    if (status < 0) {
        runErrorEpilogue(api, status, task);
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace aoquad::console_output

using aoquad::console_output::playBlocks;

extern "C" {

int32 aoquad_play_4ch(const float64 *ch0, const float64 *ch1, const float64 *ch2,
                      const float64 *ch3, int32 nObs, float64 rate, int32 nSamplePerChannel)
{
    const float64 *const channels[] = {ch0, ch1, ch2, ch3};
    return playBlocks(channels, nObs, rate, nSamplePerChannel, false);
}

int32 genX4(const float64 *ch0, const float64 *ch1, const float64 *ch2, const float64 *ch3,
            int32 nObs, float64 rate, int32 nSamplePerChannel)
{
    const float64 *const channels[] = {ch0, ch1, ch2, ch3};
    return playBlocks(channels, nObs, rate, nSamplePerChannel, true);
}

// Called by the driver when the task ends; a status of 0 or above needs no action. The error text
// is fetched before any other driver call, since a later failure could replace it, and the
// zero-filled buffer prints as empty if nothing is written to it.
int32 DoneCallback(TaskHandle taskHandle, int32 status, void *)
{
    char errorText[aoquad::console_output::kErrorTextSize] = {};
    if (status < 0) {
        const aoquad::driver::Api &api = aoquad::driver::api();
        api.DAQmxGetExtendedErrorInfo(errorText, aoquad::console_output::kErrorTextSize);
        api.DAQmxClearTask(taskHandle);
        std::printf("DAQmx Error: %s\n", errorText);
    }
    return 0;
}

int32 sequenceOnCDAQ(void) { return 0; }

}  // extern "C"
