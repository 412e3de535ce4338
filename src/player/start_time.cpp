/*
 * Folds the readings into running minima and a short ring of recent estimates, from which
 * seconds() decides without further history. asked() must precede a generation's first reading,
 * because it resets every field.
 */
#include "start_time.h"

#include <algorithm>
#include <cmath>

namespace aoquad::player {

void StartTimeEstimate::asked(double seconds)
{
    *this = StartTimeEstimate{};
    asked_ = seconds;
}

void StartTimeEstimate::reading(double seconds, std::int64_t generated, double rate)
{
    if (generated <= 0 || !(rate > 0))
        return;
    // 400 scans at 1000 scans/s, read at 10.5 s, put the start at 10.1 s.
    const double estimate = seconds - static_cast<double>(generated) / rate;
    earliest_ = readings_ == 0 ? estimate : std::min(earliest_, estimate);
    if (readings_ < kGroup)
        firstEarliest_ = readings_ == 0 ? estimate : std::min(firstEarliest_, estimate);
    latest_[readings_ % kGroup] = estimate;
    ++readings_;
}

double StartTimeEstimate::seconds() const
{
    if (readings_ < 2 || earliest_ < asked_ - kStartAgreementSeconds)
        return NAN;
    // Until the ring is full, its remaining slots hold zeros that could win the minimum.
    const int last = static_cast<int>(std::min<std::int64_t>(readings_, kGroup));
    const double lastEarliest = *std::min_element(latest_, latest_ + last);
    if (std::fabs(lastEarliest - firstEarliest_) > kStartAgreementSeconds)
        return NAN;
    return earliest_;
}

}  // namespace aoquad::player
