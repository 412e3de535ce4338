#include "sim_state.h"

namespace daqmxsim {

Sim &sim()
{
    // Deliberately leaked: generation threads may outlive static destruction.
    static Sim *const state = new Sim;
    return *state;
}

std::unique_lock<std::mutex> Sim::lock()
{
    std::unique_lock<std::mutex> held(mutex);
    if (!environment_read) {
        environment_read = true;
        read_environment(*this);
    }
    return held;
}

void Sim::write_trace(const std::string &line)
{
    std::string why;
    if (!trace.write(line, why))
        settings.set_problem(Setting::Trace, "Simulated driver: " + why + ".");
}

void Sim::write_capture(double rate, std::uint64_t scans, const CaptureSource &source)
{
    std::string why;
    if (!capture.append(rate, scans, source, why))
        settings.set_problem(Setting::Capture, "Simulated driver: " + why + ".");
}

void Sim::write_timeline(std::uint64_t task, double start, double end, std::uint64_t scans, std::int32_t status)
{
    std::string why;
    if (!timeline.row(task, start, end, scans, status, why))
        settings.set_problem(Setting::Timeline, "Simulated driver: " + why + ".");
}

}  // namespace daqmxsim
