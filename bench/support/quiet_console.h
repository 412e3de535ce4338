// What the benchmarks of the console players share: wall time, and the
// players' console lines sent to /dev/null while they are timed.
#ifndef AOQUAD_BENCH_QUIET_CONSOLE_H
#define AOQUAD_BENCH_QUIET_CONSOLE_H

#include <chrono>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

inline double seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

struct QuietStdout {
    QuietStdout() : saved(dup(1))
    {
        std::fflush(stdout);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
    QuietStdout(const QuietStdout &) = delete;
    QuietStdout &operator=(const QuietStdout &) = delete;
    int saved;
};

#endif
