// libFuzzer target for the devices setting's parser: it must never crash,
// and a layout it accepts must hold together: unique names, each module in
// a slot its chassis has.
#include "layout_spec.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const daqmxsim::LayoutSpecParse parsed = daqmxsim::parse_layout_spec(text);
    if (!parsed.ok) {
        if (!parsed.devices.empty() || parsed.reason.empty())
            __builtin_trap();
        return 0;
    }
    if (parsed.devices.empty())
        __builtin_trap();
    for (std::size_t i = 0; i < parsed.devices.size(); ++i) {
        const daqmxsim::DeviceSpec &device = parsed.devices[i];
        if (device.name.empty() || !device.product || text.find(device.name) == std::string_view::npos ||
            device.chassis >= parsed.devices.size())
            __builtin_trap();
        const daqmxsim::DeviceSpec &chassis = parsed.devices[device.chassis];
        if (device.product->chassis ? (device.chassis != i || device.slot != 0)
                                    : (!chassis.product->chassis || device.slot < 1 ||
                                       device.slot > chassis.product->slots))
            __builtin_trap();
        for (std::size_t j = 0; j < i; ++j)
            if (daqmxsim::same_name(parsed.devices[j].name, device.name))
                __builtin_trap();
    }
    return 0;
}
