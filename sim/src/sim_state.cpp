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

}  // namespace daqmxsim
