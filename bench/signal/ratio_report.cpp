#include "ratio_report.h"

#include <cstdio>

void RatioReporter::ReportRuns(const std::vector<Run> &runs)
{
    for (const Run &run : runs) {
        if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
            continue;
        const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
        auto found = bestSeconds_.find(run.benchmark_name());
        if (found == bestSeconds_.end() || seconds < found->second)
            bestSeconds_[run.benchmark_name()] = seconds;
    }
    ConsoleReporter::ReportRuns(runs);
}

int RatioReporter::printRatios(const std::vector<RatioGoal> &goals) const
{
    int missed = 0;
    for (const RatioGoal &g : goals) {
        const auto num = bestSeconds_.find(g.numerator);
        const auto den = bestSeconds_.find(g.denominator);
        if (num == bestSeconds_.end() || den == bestSeconds_.end())
            continue;  // filtered out of this run
        const double ratio = num->second / den->second;
        const bool met = ratio <= g.goal;
        missed += met ? 0 : 1;
        std::printf("ratio %-44s %6.3f  (goal <= %.2f: %s)\n", g.what, ratio, g.goal,
                    met ? "met" : "MISSED");
    }
    return missed;
}
