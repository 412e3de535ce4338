// Peak memory of a playback beyond the caller's four arrays, on the
// simulated chassis, in a process of its own:
//   playback_memory host|block|both NOBS BLOCK [TIME_SCALE]
// at 100,000 scans/s and time scale 0 (instant) unless given.
// "host" plays through aoquad_outputs_play (goal: at most two blocks of
// 32 bytes per scan plus 16 MiB), "block" through aoquad_play_4ch, "both"
// the host interface first, then the block player in the same process.
// Exits with 1 when a playback fails or the host interface misses its goal.
#define AOQUAD_NO_MAIN
#include "aoquad.h"
#include "aoquad_host.h"
#include "daqmxsim.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#if defined(_WIN32)
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

namespace {

double peakMiB()
{
#if defined(_WIN32)
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.PeakWorkingSetSize) / (1 << 20);
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024;  // KiB on Linux
#endif
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s host|block|both NOBS BLOCK [TIME_SCALE]\n", argv[0]);
        return 2;
    }
    const char *mode = argv[1];
    const long long nObs = std::atoll(argv[2]);
    const int block = std::atoi(argv[3]);
    const bool host = std::strcmp(mode, "block") != 0;
    const bool blockPlayer = std::strcmp(mode, "host") != 0;
    if (daqmxsim_set_time_scale(argc == 5 ? std::atof(argv[4]) : 0.0) != 0) {
        std::fprintf(stderr, "the simulator refuses time scale %s\n", argv[4]);
        return 2;
    }
    daqmxsim_set_trace(nullptr);
    daqmxsim_set_capture(nullptr);

    const std::size_t n = static_cast<std::size_t>(nObs);
    std::unique_ptr<double[]> channel[4];
    for (auto &c : channel) {
        c.reset(new (std::nothrow) double[n]);
        if (!c) {
            std::printf("the caller's arrays (%.0f MiB) do not fit\n", 32.0 * nObs / (1 << 20));
            return 1;
        }
    }
    for (int c = 0; c < 4; ++c)
        for (std::size_t i = 0; i < n; ++i)
            channel[c][i] = 0.5 * ((i + 1000 * c) % 2000) / 2000.0;
    const double arrays = peakMiB();
    std::printf("%lld scans in blocks of %d: the caller's arrays %.1f MiB, peak %.1f MiB\n",
                nObs, block, 32.0 * nObs / (1 << 20), arrays);
    int failed = 0;

    if (host) {
        aoquad_outputs *outputs = nullptr;
        int32 status = aoquad_outputs_open(nullptr, -1, 1, &outputs);
        if (status == 0)
            status = aoquad_outputs_play(outputs, channel[0].get(), channel[1].get(),
                                         channel[2].get(), channel[3].get(), nObs, 100000.0, block);
        char text[1024] = "";
        if (status != 0)
            aoquad_last_error(text, sizeof text);
        aoquad_outputs_close(outputs);
        const double beyond = peakMiB() - arrays;
        const double goal = 2.0 * block * 32 / (1 << 20) + 16;
        std::printf("host interface: status %d, peak beyond the arrays %.1f MiB (goal <= %.1f MiB) %s\n",
                    static_cast<int>(status), beyond, goal, text);
        failed |= status != 0 || beyond > goal;
    }
    if (blockPlayer) {
        const double before = peakMiB();
        std::fflush(stdout);
        const int32 result = aoquad_play_4ch(channel[0].get(), channel[1].get(), channel[2].get(),
                                             channel[3].get(), static_cast<int32>(nObs), 100000.0,
                                             block);
        std::fflush(stdout);
        std::printf("\nblock player: result %d, peak beyond the arrays %.1f MiB (before it %.1f)\n",
                    static_cast<int>(result), peakMiB() - arrays, before - arrays);
        failed |= std::strcmp(mode, "block") == 0 && result != 0;
    }
    return failed ? 1 : 0;
}
