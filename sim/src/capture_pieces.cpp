/*
 * Writes a regenerating generation's scans to the capture in bounded pieces. piece_due says up to
 * which scan to write, next_piece_at when to ask again, and write_piece copies those scans under
 * the simulator's lock and appends them with it released. Progress is kept in the generation's
 * captured count; a piece_scans of 0 or a nonzero capture_status, which a failed append sets,
 * means that no piece falls due.
 */
#include "capture_pieces.h"

#include "error_text.h"
#include "generation.h"

#include <algorithm>
#include <chrono>

namespace daqmxsim {
namespace {

constexpr std::uint64_t kPieceBytes = std::uint64_t{1} << 20;

std::uint64_t half_a_piece(const Generation &g) { return std::max<std::uint64_t>(1, g.piece_scans / 2); }

}  // namespace

std::uint64_t piece_scans_for(std::size_t channels)
{
    // For 4 channels this is 1048576 / (8 * 4) = 32768 scans; the inner max guards against
    // dividing by zero channels.
    return std::max<std::uint64_t>(1, kPieceBytes / (sizeof(double) * std::max<std::size_t>(1, channels)));
}

std::uint64_t piece_due(const Generation &g, std::uint64_t made, bool at_end, std::uint64_t end_scans)
{
    if (g.piece_scans == 0 || g.capture_status != 0)
        return 0;
    const std::uint64_t target = at_end ? end_scans : made;
    // Before the end, at least half a piece must be waiting, which avoids many tiny writes; at the
    // end any remainder is due.
    if (target <= g.captured || (!at_end && target - g.captured < half_a_piece(g)))
        return 0;
    return std::min(target, g.captured + g.piece_scans);
}

Clock::time_point next_piece_at(const Generation &g)
{
    const Clock::time_point at = time_of_scan(g, g.captured + half_a_piece(g));
    // Adding to the largest time point would overflow, so it is passed on as it is.
    return at == Clock::time_point::max() ? at : at + std::chrono::microseconds(1);
}

void write_piece(Sim &s, Held &held, const Task &task, Generation &g, std::uint64_t upto)
{
    const std::uint64_t first = g.captured;
    // Advanced before the lock is released, and also when no capture is active, so the count moves
    // on either way.
    g.captured = upto;
    if (!s.capture.active())
        return;
    // The piece's scans, copied while the lock is held: the host may write
    // the buffer or clear the task meanwhile.
    const std::size_t nch = task.channels.size();
    const std::uint64_t n = upto - first;
    g.piece.resize(n * nch);
    for (std::uint64_t i = 0; i < n; ++i) {
        const double *row = task.buffer.data() + ((first + i) % g.ring) * nch;
        std::copy(row, row + nch, g.piece.data() + i * nch);
    }
    // The capture's lock before the simulator's is let go: whatever is
    // captured next comes after this piece.
    std::unique_lock<std::mutex> capture_held = s.capture.hold();
    held.unlock();
    const Appended appended = s.capture.append_held(g.rate, n, {g.piece.data(), n, 0, nch});
    capture_held.unlock();
    held.lock();
    s.capture_written(appended);
    if (!appended.ok)
        note_capture_failure(s, task, g, first, appended);
}

void capture_from_now(Sim &s)
{
    if (!s.capture.active())
        return;
    for (const auto &entry : s.tasks.all()) {
        const Task &task = *entry.second;
        Generation *g = task.generation.get();
        if (task.state != RunState::Running || !g || !g->regen || g->ended || g->piece_scans > 0)
            continue;
        g->captured = generated_now(*g, task);
        g->piece_scans = piece_scans_for(task.channels.size());
    }
    // Their threads plan their pieces.
    s.changed.notify_all();
}

void note_capture_failure(Sim &s, const Task &task, Generation &g, std::uint64_t first, const Appended &appended)
{
    g.captured = first + appended.scans;
    g.capture_status = kStatusBadSetting;
    g.capture_text = format_error(kStatusBadSetting, "Simulated driver: " + appended.why + ".", {}, task.name);
    g.stop_at = std::min(g.stop_at, g.captured);
    s.changed.notify_all();
}

}  // namespace daqmxsim
