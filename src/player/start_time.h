// When a generation's first scan played, on the library's clock, from the
// worker's readings of its count: each reading of `generated` scans, with
// the clock read right after the call that returned it, says the start was
// at most t - generated / rate ago (the count was taken before t); the
// earliest of these is the estimate. It holds only where the generation
// runs in real time, which the readings themselves show: their estimates
// then agree, whereas a clock that runs fast (the simulated chassis at
// time scale 0 generates at once) makes them fall away, and one that runs
// slow makes them climb.
#ifndef AOQUAD_PLAYER_START_TIME_H
#define AOQUAD_PLAYER_START_TIME_H

#include <cstdint>

namespace aoquad::player {

// How far the estimates of a generation in real time may disagree: a
// reading's call may return late (a busy host, a networked chassis), never
// early.
inline constexpr double kStartAgreementSeconds = 0.005;

class StartTimeEstimate {
public:
    // Just before the generation was asked to start (or to arm).
    void asked(double seconds);
    // A count of `generated` scans (none: no estimate) at `rate` scans per
    // second, the clock read at `seconds` right after the call.
    void reading(double seconds, std::int64_t generated, double rate);
    // The earliest estimate; NaN until two readings with scans generated
    // agree, or when they show that the generation does not run in real
    // time: the earliest lies before the start was asked for, or the
    // earliest of the last kGroup readings and that of the first kGroup
    // differ by more than kStartAgreementSeconds.
    double seconds() const;

    static constexpr int kGroup = 4;

private:
    double asked_ = 0;
    double earliest_ = 0;
    double firstEarliest_ = 0;  // of the first kGroup readings
    double latest_[kGroup] = {};  // the last kGroup estimates, round
    std::int64_t readings_ = 0;
};

}  // namespace aoquad::player

#endif
