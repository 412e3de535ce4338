// One handle of the host interface: the four outputs of a module with their
// declared range, the software-timed task that sets them (kept between
// calls) and the streaming player.
#ifndef AOQUAD_HOST_OUTPUTS_H
#define AOQUAD_HOST_OUTPUTS_H

#include "stream_player.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace aoquad::host {

class Outputs {
public:
    Outputs(std::uint64_t number, const std::string &device, float64 minVolts, float64 maxVolts);

    const std::string &device() const { return device_; }
    const std::string &module() const { return module_; }

    void set(const driver::Binding &binding, const float64 levels[4], Outcome &out);
    void start(const driver::Binding &binding, const Signal &signal, Outcome &out);
    void wait(double timeoutSeconds, Outcome &out) { player_.wait(timeoutSeconds, out); }
    void progress(const driver::Binding &binding, std::int64_t &generated, Outcome &out)
    {
        player_.progress(binding, generated, out);
    }
    void abort(const driver::Binding &binding, Outcome &out);
    // Aborts, clears every task; every later call is refused as on a
    // closed handle.
    void close(const driver::Binding &binding, Outcome &out);

private:
    // False, with the invalid-handle code, once closed (a call that found
    // the handle live just before its close).
    bool open(Outcome &out) const;
    // Open, and no playback runs; otherwise the busy code for `doing`.
    bool idle(const char *doing, Outcome &out) const;
    void clearLevelsTask(const driver::Binding &binding, Outcome &out);

    const std::uint64_t number_;
    const std::string device_;
    const std::string module_;
    const OutputChannels channels_;
    std::mutex operations_;  // serialises set, start, abort and close
    bool closed_ = false;
    TaskHandle levelsTask_ = nullptr;
    std::uint64_t playbacks_ = 0;  // for task names unique in the process
    StreamPlayer player_;
};

}  // namespace aoquad::host

#endif
