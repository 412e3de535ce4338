// The capture of a regenerating generation, which may repeat its buffer
// for far longer than it took to write (a loop of a thousand scans played
// fifty thousand times: 1.6 GB at once at time scale 0). Its own thread
// writes it a piece at a time, without the simulator's lock, as the scans
// are generated; it stops at a stop or abort. Its generated count is never
// more than a piece ahead of what was handed to the capture: at time scale
// 0 it advances as the pieces are written, and a stop captures the rest,
// at most a piece, so that the count, the timeline and the capture agree.
#ifndef DAQMXSIM_CAPTURE_PIECES_H
#define DAQMXSIM_CAPTURE_PIECES_H

#include "ops.h"

#include <cstddef>
#include <cstdint>

namespace daqmxsim {

// The scans of a piece for a task of `channels` channels: a mebibyte of
// samples, at least one scan.
std::uint64_t piece_scans_for(std::size_t channels);

// The scans up to which the thread should capture now (0: not yet), once
// the clock has made `made` scans; `at_end` when the generation has reached
// its end, of `end_scans`, which it then captures whole first.
std::uint64_t piece_due(const Generation &g, std::uint64_t made, bool at_end, std::uint64_t end_scans);

// The moment the next piece falls due, at a time scale above 0.
Clock::time_point next_piece_at(const Generation &g);

// Hands the scans up to `upto` to the capture and writes them, with `held`
// released meanwhile.
void write_piece(Sim &s, Held &held, const Task &task, Generation &g, std::uint64_t upto);

// A capture just started: each regenerating generation under way that
// began without one is captured from the scan it has reached, in pieces as
// the others are (its earlier scans are not in this capture, as a stream's
// are not). Called with the simulator's lock held.
void capture_from_now(Sim &s);

// A capture that failed after `first` scans and what it appended: the
// generation ends with the scans the capture holds, and -209800.
void note_capture_failure(Sim &s, const Task &task, Generation &g, std::uint64_t first, const Appended &appended);

}  // namespace daqmxsim

#endif
