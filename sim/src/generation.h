// Hardware-timed generations. Each runs on a thread of the simulator: at
// time scale s a scan takes s / rate seconds; at time scale 0 a generation
// that regenerates is instant, and one that does not keeps pace with the
// host's writes. When it ends by itself the thread accounts for the samples
// (capture, then the outputs take the last scan), traces `done(#N, status)`,
// writes its timeline row, calls the done callback, and only after the
// callback returns releases the waiters. Stop, abort, clear and reset end a
// generation early instead, without a done event. On its way the thread
// calls a registered every-N callback (every_n_event.h).
#ifndef DAQMXSIM_GENERATION_H
#define DAQMXSIM_GENERATION_H

#include "sim_state.h"

#include <cstdint>
#include <memory>
#include <string>

namespace daqmxsim {

// Longer than this is waited for as if it never ended.
constexpr double kForeverSeconds = 1e9;

// Whether a driver timeout waits without limit: -1, or longer than forever.
inline bool waits_forever(double timeout) { return timeout < 0 || timeout > kForeverSeconds; }

// The moment a driver timeout that starts now ends; max() for none.
Clock::time_point deadline_of(double timeout);

// Waits, releasing `held` meanwhile, until the generation's waiters may
// return (true) or `deadline` comes (false). Unless `wakes`, a generation
// ended by a stop, abort or clear lets them go only at its own end.
bool wait_for_release(Sim &sim, std::unique_lock<std::mutex> &held, const Generation &g, bool wakes,
                      Clock::time_point deadline);

// Starts the task's generation; throws (leaving the task as it was) when no
// thread can be had. Called with the simulator's lock held.
void start_generation(Sim &sim, const std::shared_ptr<Task> &task);

// Ends a generation under way: what it generated up to now goes to the
// capture and the outputs, and its waiters return `status`. Does nothing
// to a generation that has already ended by itself. A status of 0 is a
// stop, abort or clear, which a strict driver's waiters do not hear of; an
// error (a device reset's abort) reaches them at once on any driver.
void cancel_generation(Sim &sim, Task &task, std::int32_t status, std::string text);

// Scans per channel generated so far.
std::uint64_t generated_now(const Generation &g, const Task &task);

// ... by the clock alone, however far behind its capture is.
std::uint64_t clock_count(const Generation &g, const Task &task);

// The scans after which it ends whatever the host writes (UINT64_MAX for
// a continuous generation that nothing ends).
std::uint64_t scans_limit(const Generation &g);

// Where the next write lands once the generation has made `made` scans:
// the task's write position, unless a regenerating generation has passed
// it; then the next time the generation comes to that row, whole passes on.
std::uint64_t write_position(const Generation &g, const Task &task, std::uint64_t made);

// Rows of the buffer a write may take while the generation runs, once it
// has made `made` scans: those it has passed since they were last written.
std::uint64_t space_while_running(const Generation &g, const Task &task, std::uint64_t made);

// Whether a stream's ring ran dry by the clock (all written scans out, the
// next one due) before its total: the generation ends there, even when
// its thread is late to say so.
bool ran_dry(const Generation &g, const Task &task);

// The moment `scans` scans have been generated, at a time scale above 0.
Clock::time_point time_of_scan(const Generation &g, std::uint64_t scans);

// Whether the generation's thread must hear of a write: above time scale 0
// each write moves the moment the ring runs dry; at time scale 0 only the
// write that reaches the generation's end matters.
bool write_moves_the_end(const Generation &g, const Task &task);

// Hands the scans generated up to `scans` to the capture, before the host
// overwrites their rows of the ring.
void capture_generated(Sim &sim, const Task &task, Generation &g, std::uint64_t scans);

}  // namespace daqmxsim

#endif
