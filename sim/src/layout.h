// The simulated hardware: the chassis and modules of the devices setting,
// in its order, and what the rest of the simulator asks of them: which
// device a name or a physical channel names, which module and chassis a
// task's channel is on, a task's most rate, a chassis's terminals. The
// analog outputs are numbered across the layout, module after module in
// the order listed; a channel keeps its output's number for its task's
// life (a new layout comes with a reset, which ends every task).
// Default: the build's chassis, a cDAQ-9181, with an NI 9263 in slot 1.
#ifndef DAQMXSIM_LAYOUT_H
#define DAQMXSIM_LAYOUT_H

#include "layout_spec.h"
#include "task.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace daqmxsim {

struct Device {
    std::string name;
    const Product *product = nullptr;
    std::size_t index = 0;         // its place in the list
    std::size_t chassis = 0;       // the index of its chassis; its own for a chassis
    unsigned slot = 0;             // 0 for a chassis
    std::size_t first_output = 0;  // a module's: the number of its ao0
    bool is_chassis() const { return product->chassis; }
};

// The outputs a physical-channel list names, in list order, or the driver's
// status with its detail lines.
struct ResolvedChannels {
    std::int32_t status = 0;
    std::string details;
    std::vector<std::size_t> outputs;
};

class Layout {
public:
    explicit Layout(const std::vector<DeviceSpec> &devices);
    static Layout standard();
    // The build's chassis name, and the default layout's devices setting.
    static std::string_view standard_chassis();
    static std::string standard_spec();

    const std::vector<Device> &devices() const { return devices_; }
    // The device of this name, in any case, or nullptr.
    const Device *find(std::string_view name) const;
    const Device &chassis_of(const Device &device) const { return devices_[device.chassis]; }
    // A chassis's modules, by slot.
    std::vector<const Device *> modules_in(const Device &chassis) const;
    // A model: fixed for a device's product and its place in the list.
    std::uint32_t serial_number(const Device &device) const;

    std::size_t output_count() const { return output_module_.size(); }
    const Device &module_of_output(std::size_t output) const { return devices_[output_module_[output]]; }
    std::string channel_name(std::size_t output) const;  // "<module>/aoN"
    // A module's analog outputs as the driver lists them: "M/ao0, M/ao1, ...".
    std::string channel_list(const Device &module) const;
    ResolvedChannels resolve_channels(std::string_view list) const;

    // A task's channels: the module and the chassis each is on, and the
    // most scans/s of the task, the lowest of its modules' (the catalogue's
    // highest while it has no channels).
    const Device &module_of(const Channel &channel) const { return module_of_output(channel.output); }
    const Device &chassis_of(const Channel &channel) const { return chassis_of(module_of(channel)); }
    double max_rate(const std::vector<Channel> &channels) const;

    // The trigger terminals of a chassis (of a module's chassis), as the
    // driver names them: "/cDAQ1/PFI0", "/cDAQ1/PFI1"; none on a cDAQ-9181.
    std::vector<std::string> terminals(const Device &device) const;
    // Whether `terminal` (in any case) is one of them.
    bool has_terminal(const Device &device, std::string_view terminal) const;

private:
    std::vector<Device> devices_;
    std::vector<std::size_t> output_module_;  // the device index of each output
};

}  // namespace daqmxsim

#endif
