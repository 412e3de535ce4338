// One handle of the host interface: the outputs of a channel list with
// their declared range, the software-timed task that sets them (kept
// between calls), the settings that hold for the playbacks started after
// them, and the player.
#ifndef AOQUAD_HOST_OUTPUTS_H
#define AOQUAD_HOST_OUTPUTS_H

#include "channel_list.h"

#include "player/player.h"

#include "common/mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace aoquad::host {

class Outputs final : private player::OutputsHooks {
public:
    // `channels` holds the list the handle plays on.
    Outputs(std::uint64_t number, const ChannelList &channels, float64 minVolts,
            float64 maxVolts) noexcept;
    Outputs(const Outputs &) = delete;
    Outputs &operator=(const Outputs &) = delete;

    // The handle's number: never repeated in the process.
    std::uint64_t number() const { return number_; }
    const ChannelList &channels() const { return list_; }
    std::int32_t count() const { return list_.count; }

    void set(const driver::Binding &binding, const float64 *levels, Outcome &out);
    // Starts a playback or a loop of `signal` for `operation` (the exported
    // function); with `untilEnd`, returns once it has ended, with its own
    // final status.
    void start(const driver::Binding &binding, const char *operation, const player::Signal &signal,
               bool untilEnd, Outcome &out);
    void beginStream(const driver::Binding &binding, const char *operation, float64 rate,
                     std::int32_t bufferScans, Outcome &out);
    void writeStream(const driver::Binding &binding, const player::StreamScans &scans,
                     std::int32_t &taken, Outcome &out);
    void endStream(const driver::Binding &binding, Outcome &out);
    void beginSchedule(const driver::Binding &binding, const char *operation, float64 rate,
                       std::int32_t bufferScans, Outcome &out);
    void addSegment(const player::SegmentArrays &segment, std::int64_t &index, Outcome &out);
    void startSchedule(const driver::Binding &binding, Outcome &out);
    void endSchedule(const driver::Binding &binding, Outcome &out);
    void scheduleStatus(std::int64_t &playing, std::int64_t &released, Outcome &out) const
    {
        player_.scheduleStatus(playing, released, out);
    }
    void segmentReport(std::int64_t index, player::Player::SegmentReport &report,
                       Outcome &out) const
    {
        player_.segmentReport(index, report, out);
    }
    double startTime() const { return player_.startTime(); }
    void wait(double timeoutSeconds, Outcome &out) { player_.wait(timeoutSeconds, out); }
    std::int64_t generated() const { return player_.generated(); }
    float64 actualRate() const { return player_.actualRate(); }
    void abort(const driver::Binding &binding, Outcome &out);
    // Aborts, clears every task; every later call is refused as on a
    // closed handle.
    void close(const driver::Binding &binding, Outcome &out);

    // Whether a playback is under way on the outputs.
    bool playing() const { return player_.busy(); }
    // Clears the levels task, should there be one, for outputs of this
    // process that want its module: the next set makes it again.
    void yieldLevelsTask(const driver::Binding &binding);

    // The settings (settings.cpp).
    void configure(const char *name, const char *value, Outcome &out);
    void setting(const char *name, char *value, int32 size, Outcome &out) const;

    // The references that registry.h counts; a new Outputs holds one.
    void retain() noexcept { references_.fetch_add(1, std::memory_order_relaxed); }
    // True when that was the last.
    bool release() noexcept { return references_.fetch_sub(1, std::memory_order_acq_rel) == 1; }

private:
    bool open(Outcome &out) const;
    // The levels task's write, under levels_.
    bool writeLevels(const driver::Binding &binding, const float64 *levels, const char *doing,
                     Outcome &out);
    void clearLevelsTask(const driver::Binding &binding, Outcome &out);
    // Takes the modules of these outputs from the levels tasks of other
    // outputs of this process that share one of them (a module runs one
    // software-timed task at a time). Holds no lock of these outputs: two
    // handles may take a module from each other at once.
    void takeModulesFromOthers(const driver::Binding &binding);
    // The player's hooks: the levels task gives the module up to a
    // playback, and sets 0 V after one with after_playback zero.
    bool freeModule(const driver::Binding &binding, Outcome &out) override;
    bool setZero(const driver::Binding &binding, Outcome &out) override;
    // After the driver's -50103 at a start: says why, and names the
    // channels of this process's outputs that play on the same chassis.
    void explainReserved(const driver::Binding &binding, Outcome &out) const;
    // A task name unique in the process, and the settings, for a playback.
    struct TaskName {
        char text[64];
    };
    void prepare(const char *kind, TaskName &name, player::TaskPlan &plan,
                 player::PlaybackSettings &settings);

    const std::uint64_t number_;
    ChannelList list_;
    const player::ChannelSet channels_;
    // Serialises the levels task's calls: set, the end of a playback that
    // sets 0 V, the start that takes the module from it, another handle's
    // set or start that takes it, and close. Never held while another
    // handle's is taken.
    Mutex levels_;
    TaskHandle levelsTask_ = nullptr;
    // The settings, and the task names' count.
    mutable Mutex settingsLock_;
    player::PlaybackSettings settings_;
    std::uint64_t playbacks_ = 0;
    std::atomic<std::uint32_t> references_{1};
    player::Player player_;
};

}  // namespace aoquad::host

#endif
