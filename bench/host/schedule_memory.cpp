// Peak memory of a schedule beyond the caller's arrays, on the simulated
// chassis at time scale 0, in a process of its own:
//   schedule_memory SEGMENTS SCANS AHEAD
// plays SEGMENTS segments of SCANS scans each (four channels at 100,000
// scans/s, every segment on the same arrays), added AHEAD at a time ahead
// of the segments released (0: all before the start). Goal: at most 16 MiB
// (the library's block, the driver's buffer and the rest), 64 bytes for
// each segment added and 8 bytes for each channel of each segment not yet
// released. Exits with 1 when the schedule fails or misses the goal.
#include "aoquad_host.h"
#include "daqmxsim.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sys/resource.h>

namespace {

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024;  // KiB on Linux
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SEGMENTS SCANS AHEAD\n", argv[0]);
        return 2;
    }
    const long long segments = std::atoll(argv[1]);
    const long long scans = std::atoll(argv[2]);
    const long long ahead = std::atoll(argv[3]) > 0 ? std::atoll(argv[3]) : segments;
    daqmxsim_set_time_scale(0.0);
    daqmxsim_set_trace(nullptr);
    daqmxsim_set_capture(nullptr);
    std::vector<double> channel[4];
    for (int c = 0; c < 4; ++c) {
        channel[c].resize(static_cast<std::size_t>(scans));
        for (long long i = 0; i < scans; ++i)
            channel[c][static_cast<std::size_t>(i)] = 0.5 * ((i + 1000 * c) % 2000) / 2000.0;
    }
    const double *pointers[4] = {channel[0].data(), channel[1].data(), channel[2].data(),
                                 channel[3].data()};
    const double arrays = peakMiB();
    aoquad_outputs *outputs = nullptr;
    int32 status = aoquad_outputs_open(nullptr, -1, 1, &outputs);
    if (status == 0)
        status = aoquad_outputs_schedule_begin(outputs, 100000.0, 0);
    long long added = 0, mostUnreleased = 0;
    for (; status == 0 && added < std::min(ahead, segments); ++added)
        status = aoquad_outputs_schedule_add(outputs, pointers, 4, scans, 1, nullptr);
    if (status == 0)
        status = aoquad_outputs_schedule_start(outputs);
    mostUnreleased = added;
    while (status == 0 && added < segments) {
        int64 released = 0;
        status = aoquad_outputs_schedule_status(outputs, nullptr, &released);
        for (; status == 0 && added < segments && added < released + ahead; ++added)
            status = aoquad_outputs_schedule_add(outputs, pointers, 4, scans, 1, nullptr);
        mostUnreleased = std::max(mostUnreleased, added - static_cast<long long>(released));
    }
    if (status == 0)
        status = aoquad_outputs_schedule_end(outputs);
    if (status == 0)
        status = aoquad_outputs_wait(outputs, -1);
    char text[1024] = "";
    if (status != 0)
        aoquad_last_error(text, sizeof text);
    aoquad_outputs_close(outputs);
    const double beyond = peakMiB() - arrays;
    const double goal = 16 + (64.0 * segments + 8.0 * 4 * mostUnreleased) / (1 << 20);
    std::printf("%lld segments of %lld scans, %lld ahead: status %d, the caller's arrays %.1f MiB, "
                "peak beyond them %.1f MiB (goal <= %.1f MiB: 16 MiB, 64 bytes x %lld segments, "
                "32 bytes x %lld not released) %s\n",
                segments, scans, ahead, static_cast<int>(status), 4 * scans * 8.0 / (1 << 20),
                beyond, goal, segments, mostUnreleased, text);
    return status != 0 || beyond > goal ? 1 : 0;
}
