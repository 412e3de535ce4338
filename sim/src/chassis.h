// The simulated hardware: one chassis under the build-time name with a
// four-channel analog-output module in slot 1, modelled on the NI 9263
// (+-10 V, 16-bit, 0.1 S/s to 100 kS/s per channel, simultaneous update).
#ifndef DAQMXSIM_CHASSIS_H
#define DAQMXSIM_CHASSIS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace daqmxsim::chassis {

constexpr int kOutputs = 4;
constexpr double kMinVolts = -10.0;
constexpr double kMaxVolts = 10.0;
constexpr double kMaxRate = 100000.0;
// The simulator's own floor: one sample every ten seconds, so that every
// generation's length is a number of seconds a clock can hold.
constexpr double kMinRate = 0.1;

std::string_view name();
std::string module_name();  // "<chassis>Mod1"
bool is_chassis(std::string_view device);

// The outputs a physical-channel list names, in list order, or the driver's
// status with its detail lines.
struct ResolvedChannels {
    std::int32_t status = 0;
    std::string details;
    std::vector<int> outputs;
};
ResolvedChannels resolve_channels(std::string_view list);

std::string channel_name(int output);  // "<chassis>Mod1/aoN"

}  // namespace daqmxsim::chassis

#endif
