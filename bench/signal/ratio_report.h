// A console reporter that also remembers each benchmark's time per
// iteration, so that main can print the ratios the goals are stated in.
// Ratios are those of the fastest repetitions, the least disturbed by the
// rest of the machine.
#ifndef AOQUAD_BENCH_RATIO_REPORT_H
#define AOQUAD_BENCH_RATIO_REPORT_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

struct RatioGoal {
    const char *what;
    const char *numerator;  // benchmark names, as listed
    const char *denominator;
    double goal;  // the ratio must not exceed this
};

// Prints one goal's line: the ratio, the goal and whether it was met.
// Returns whether it was met.
bool printRatio(const char *what, double ratio, double goal);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override;

    // Prints one line per goal; returns how many were measured and missed.
    int printRatios(const std::vector<RatioGoal> &goals) const;

private:
    // Seconds per iteration: the fastest repetition, or the median when only
    // aggregates are reported.
    double seconds(const std::string &name) const;

    std::map<std::string, double> bestSeconds_;
    std::map<std::string, double> medianSeconds_;
};

#endif  // AOQUAD_BENCH_RATIO_REPORT_H
