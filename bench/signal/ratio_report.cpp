/*
 * Reduces the reported runs to seconds per iteration under each benchmark's name, which
 * printRatios later divides pair by pair, so the benchmarks must have run through this reporter
 * first.
 */
#include "ratio_report.h"

#include <cstdio>

void RatioReporter::ReportRuns(const std::vector<Run> &runs)
{
    for (const Run &run : runs) {
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if ((run.run_type != Run::RT_Iteration && !median) || run.error_occurred ||
            run.iterations == 0)
            continue;
        // The multiplier is units per second: 250 ms gives 250 / 1000 = 0.25 s, so benchmarks in
        // different units can be divided.
        const double seconds =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        std::map<std::string, double> &times = median ? medianSeconds_ : bestSeconds_;
        // Without the aggregate's suffix, so a median is found under the same name as its
        // repetitions.
        const std::string name = run.run_name.str();
        auto found = times.find(name);
        if (found == times.end() || seconds < found->second) times[name] = seconds;
    }
    ConsoleReporter::ReportRuns(runs);
}

bool printRatio(const char *what, double ratio, double goal)
{
    const bool met = ratio <= goal;
    std::printf("ratio %-44s %6.3f  (goal <= %.2f: %s)\n", what, ratio, goal,
                met ? "met" : "MISSED");
    return met;
}

double RatioReporter::seconds(const std::string &name) const
{
    auto found = bestSeconds_.find(name);
    if (found != bestSeconds_.end()) return found->second;
    found = medianSeconds_.find(name);
    return found != medianSeconds_.end() ? found->second : -1.0;
}

int RatioReporter::printRatios(const std::vector<RatioGoal> &goals) const
{
    int missed = 0;
    for (const RatioGoal &g : goals) {
        const double num = seconds(g.numerator), den = seconds(g.denominator);
        // A name with no recorded time gives -1; its goal prints nothing and does not count as
        // missed.
        if (num <= 0 || den <= 0) continue;  // filtered out of this run
        missed += printRatio(g.what, num / den, g.goal) ? 0 : 1;
    }
    return missed;
}
