// Peak memory of continuous output beyond the caller's arrays, on the
// simulated chassis at time scale 0, in a process of its own:
//   continuous_memory loop NOBS REPEATS   a loop of an NOBS-scan waveform
//   continuous_memory stream SCANS BLOCK  SCANS streamed in writes of BLOCK
// at 100,000 scans/s. Goal: the library's block, the driver's buffer (a
// regenerated waveform, or a ring of at most 4,194,304 scans or twice a
// write) and 16 MiB; nothing that grows with the scans played. Exits with 1
// when the playback fails or misses the goal.
#include "aoquad_host.h"
#include "daqmxsim.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/resource.h>

namespace {

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024;  // KiB on Linux
}

constexpr double kScanMiB = 32.0 / (1 << 20);

}  // namespace

int main(int argc, char **argv)
{
    const bool loop = argc == 4 && std::strcmp(argv[1], "loop") == 0;
    if (argc != 4 || (!loop && std::strcmp(argv[1], "stream") != 0)) {
        std::fprintf(stderr, "usage: %s loop NOBS REPEATS | stream SCANS BLOCK\n", argv[0]);
        return 2;
    }
    const long long count = std::atoll(argv[2]);
    const long long second = std::atoll(argv[3]);
    daqmxsim_set_time_scale(0.0);
    daqmxsim_set_trace(nullptr);
    daqmxsim_set_capture(nullptr);
    // The caller's arrays: the waveform, or one block that each write reuses.
    const std::size_t n = static_cast<std::size_t>(loop ? count : second);
    std::vector<double> channel[4];
    for (int c = 0; c < 4; ++c) {
        channel[c].resize(n);
        for (std::size_t i = 0; i < n; ++i)
            channel[c][i] = 0.5 * ((i + 1000 * c) % 2000) / 2000.0;
    }
    const double arrays = peakMiB();
    aoquad_outputs *outputs = nullptr;
    int32 status = aoquad_outputs_open(nullptr, -1, 1, &outputs);
    double driver = 0;  // the driver's buffer, in MiB
    if (loop) {
        if (status == 0)
            status = aoquad_outputs_loop(outputs, channel[0].data(), channel[1].data(),
                                         channel[2].data(), channel[3].data(), count, 100000.0,
                                         second);
        if (status == 0)
            status = aoquad_outputs_wait(outputs, -1);
        driver = count <= (1 << 22) ? count * kScanMiB : 0.5 * 100000 * kScanMiB;
    } else {
        if (status == 0)
            status = aoquad_outputs_stream_begin(outputs, 100000.0, 0);
        for (long long done = 0; status == 0 && done < count; done += second)
            status = aoquad_outputs_stream_write(outputs, channel[0].data(), channel[1].data(),
                                                 channel[2].data(), channel[3].data(),
                                                 static_cast<int32>(second), -1, nullptr);
        if (status == 0)
            status = aoquad_outputs_stream_end(outputs);
        if (status == 0)
            status = aoquad_outputs_wait(outputs, -1);
        driver = std::max(0.5 * 100000, 2.0 * second) * kScanMiB;
    }
    char text[1024] = "";
    if (status != 0)
        aoquad_last_error(text, sizeof text);
    aoquad_outputs_close(outputs);
    const double beyond = peakMiB() - arrays;
    const double goal = (1 << 20) * kScanMiB + driver + 16;
    std::printf("%s of %lld scans (%lld): status %d, the caller's arrays %.1f MiB, peak beyond "
                "them %.1f MiB (goal <= %.1f MiB) %s\n",
                argv[1], loop ? count * std::max(second, 1LL) : count, second,
                static_cast<int>(status), 4 * n * 8.0 / (1 << 20), beyond, goal, text);
    return status != 0 || beyond > goal ? 1 : 0;
}
