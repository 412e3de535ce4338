/*
 * Repeats a device's self-test with doubling pauses until it passes, the driver reports the device
 * as unknown, or the deadline has passed; the calling thread sleeps between tries.
 */
#include "self_test.h"

#include "common/monotonic_clock.h"
#include "driver/daqmx_status.h"

namespace aoquad::host {
namespace {

// A device that still fails its self-test after this long is reported.
constexpr double kPatienceSeconds = 3.0;
constexpr double kFirstPauseSeconds = 0.001;
constexpr double kLongestPauseSeconds = 0.1;

}  // namespace

int32 selfTestForOpen(const driver::Api &api, const char *device)
{
    const double deadline = monotonicSeconds() + kPatienceSeconds;
    double pause = kFirstPauseSeconds;
    int32 status = api.DAQmxSelfTestDevice(device);
    while (status < 0 && status != DAQMX_STATUS_UNKNOWN_DEVICE) {
        const double left = deadline - monotonicSeconds();
        if (left <= 0)
            break;
        // Cut to the time left, so that the last try falls at about the deadline.
        sleepSeconds(pause < left ? pause : left);
        // Pauses run 1, 2, 4 and so on to 64 ms, then stay at 100 ms.
        pause = pause * 2 < kLongestPauseSeconds ? pause * 2 : kLongestPauseSeconds;
        status = api.DAQmxSelfTestDevice(device);
    }
    return status;
}

}  // namespace aoquad::host
