// A console reporter that also remembers each benchmark's time per
// iteration, so that main can print the ratios the goals are stated in.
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

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override;

    // Prints one line per goal; returns how many were measured and missed.
    int printRatios(const std::vector<RatioGoal> &goals) const;

private:
    std::map<std::string, double> bestSeconds_;  // fastest repetition
};

#endif  // AOQUAD_BENCH_RATIO_REPORT_H
