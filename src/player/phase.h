// The phases of a handle's playback and the moves between them: the one
// place that says which move is allowed (docs/design.md has the table of
// which calls each phase takes).
//
//   Idle ──claim──▶ Configuring ──▶ Filling (a stream or schedule, before its start)
//                        │  ╲          │
//                        │   ╲─────────┼──▶ Armed (waits for its trigger)
//                        │             │      │
//                        │             ▼      ▼
//                        │           Running ◀─ first scan
//                        ▼             │
//                      Ending ◀────────┘  (done, failed, aborted, closed)
//                        │
//                        ▼
//                      Ended (completed, aborted or failed) ──claim──▶ Configuring
#ifndef AOQUAD_PLAYER_PHASE_H
#define AOQUAD_PLAYER_PHASE_H

namespace aoquad::player {

enum class Phase : unsigned char {
    Idle,         // nothing played yet on the handle
    Configuring,  // a start, stream_begin or schedule_begin makes the task; a start fills it
    Filling,      // a stream takes its first writes, a schedule its segments; no generation yet
    Armed,        // started, with a trigger whose edge has not come
    Running,      // generating
    Ending,       // stopped or done: the task is stopped, counted and cleared
    Ended,        // its final status is known
};

// How a playback that has ended came to its end.
enum class Ending : unsigned char { Completed, Aborted, Failed };

// Whether a playback may move from `from` to `to`.
bool canMove(Phase from, Phase to);

// A playback is under way (the handle is busy) from its claim until it has
// ended.
inline bool underWay(Phase phase) { return phase != Phase::Idle && phase != Phase::Ended; }

// Its task has started (it may be armed still).
inline bool generating(Phase phase) { return phase == Phase::Armed || phase == Phase::Running; }

const char *phaseName(Phase phase);

}  // namespace aoquad::player

#endif
