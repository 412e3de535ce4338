// One handle of the host interface: the four outputs of a module with their
// declared range, the software-timed task that sets them (kept between
// calls) and the streaming player.
#ifndef AOQUAD_HOST_OUTPUTS_H
#define AOQUAD_HOST_OUTPUTS_H

#include "stream_player.h"

#include "common/mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace aoquad::host {

class Outputs {
public:
    // Room for a device's name, its terminating zero included.
    static constexpr std::size_t kDeviceSize = 256;

    // `device` is shorter than kDeviceSize.
    Outputs(std::uint64_t number, const char *device, float64 minVolts, float64 maxVolts) noexcept;
    Outputs(const Outputs &) = delete;
    Outputs &operator=(const Outputs &) = delete;

    // The handle's number: never repeated in the process.
    std::uint64_t number() const { return number_; }
    const char *device() const { return device_; }
    const char *module() const { return module_; }

    void set(const driver::Binding &binding, const float64 levels[4], Outcome &out);
    // Starts a playback or a loop of `signal` for `operation` (the exported
    // function); with `untilEnd`, returns once it has ended, with its own
    // final status.
    void start(const driver::Binding &binding, const char *operation, const Signal &signal,
               bool untilEnd, Outcome &out);
    void beginStream(const driver::Binding &binding, const char *operation, float64 rate,
                     std::int32_t bufferScans, Outcome &out);
    // Neither takes the operations' lock: a write that waits for room holds
    // up no set, abort or close.
    void writeStream(const driver::Binding &binding, const StreamScans &scans,
                     std::int32_t &taken, Outcome &out);
    void endStream(const driver::Binding &binding, Outcome &out);
    void wait(double timeoutSeconds, Outcome &out) { player_.wait(timeoutSeconds, out); }
    void progress(const driver::Binding &binding, std::int64_t &generated, Outcome &out)
    {
        player_.progress(binding, generated, out);
    }
    void abort(const driver::Binding &binding, Outcome &out);
    // Aborts, clears every task; every later call is refused as on a
    // closed handle.
    void close(const driver::Binding &binding, Outcome &out);

    // The references that registry.h counts; a new Outputs holds one.
    void retain() noexcept { references_.fetch_add(1, std::memory_order_relaxed); }
    // True when that was the last.
    bool release() noexcept { return references_.fetch_sub(1, std::memory_order_acq_rel) == 1; }

private:
    // False, with the invalid-handle code, once closed (a call that found
    // the handle live just before its close).
    bool open(Outcome &out) const;
    // Open, and no playback runs; otherwise the busy code for `doing`.
    bool idle(const char *doing, Outcome &out) const;
    void clearLevelsTask(const driver::Binding &binding, Outcome &out);
    // Under operations_: the module free for a playback, and its task name.
    bool prepare(const driver::Binding &binding, const char *kind, char *name, std::size_t size,
                 Outcome &out);

    const std::uint64_t number_;
    char device_[kDeviceSize];
    char module_[kDeviceSize + sizeof "Mod1"];
    char physical_[kDeviceSize + sizeof "Mod1/ao0:3"];
    const OutputChannels channels_;
    // Serialises set and start, and close's clearing of the levels task.
    // Closed is the player's: a start it refuses can no longer slip in
    // between a close and the start's claim on the player.
    Mutex operations_;
    TaskHandle levelsTask_ = nullptr;
    std::uint64_t playbacks_ = 0;  // for task names unique in the process
    std::atomic<std::uint32_t> references_{1};
    StreamPlayer player_;
};

}  // namespace aoquad::host

#endif
