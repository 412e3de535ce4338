/*
 * Holds the rule for which phase may follow which, and the text for each phase. Both functions are
 * stateless: Player::moveTo asks canMove while it holds its lock and stays where it is when
 * refused.
 */
#include "phase.h"

namespace aoquad::player {

bool canMove(Phase from, Phase to)
{
    switch (to) {
    case Phase::Configuring:
        return from == Phase::Idle || from == Phase::Ended;
    case Phase::Filling:
        return from == Phase::Configuring;
    case Phase::Armed:
        return from == Phase::Configuring || from == Phase::Filling;
    case Phase::Running:
        return from == Phase::Configuring || from == Phase::Filling || from == Phase::Armed;
    case Phase::Ending:
        // Ending is under way too, so it is excluded by name: an ending cannot begin twice.
        return underWay(from) && from != Phase::Ending;
    case Phase::Ended:
        return from == Phase::Ending;
    // Nothing leads back to Idle; a handle that has played rests in Ended.
    case Phase::Idle:
        return false;
    }
    return false;
}

const char *phaseName(Phase phase)
{
    switch (phase) {
    case Phase::Idle: return "idle";
    case Phase::Configuring: return "configuring";
    case Phase::Filling: return "filling";
    case Phase::Armed: return "armed";
    case Phase::Running: return "running";
    case Phase::Ending: return "ending";
    case Phase::Ended: return "ended";
    }
    return "?";
}

}  // namespace aoquad::player
