#include "layout.h"

#include "channel_list.h"

#include <algorithm>

namespace daqmxsim {

Layout::Layout(const std::vector<DeviceSpec> &devices)
{
    for (const DeviceSpec &entry : devices) {
        Device device;
        device.name = entry.name;
        device.product = entry.product;
        device.index = devices_.size();
        device.chassis = entry.chassis;
        device.slot = entry.slot;
        device.first_output = output_module_.size();
        output_module_.insert(output_module_.end(), entry.product->outputs, device.index);
        devices_.push_back(std::move(device));
    }
}

std::string_view Layout::standard_chassis() { return DAQMXSIM_CHASSIS; }

std::string Layout::standard_spec()
{
    const std::string chassis(standard_chassis());
    return chassis + "=cDAQ-9181;" + chassis + "Mod1=NI 9263";
}

Layout Layout::standard()
{
    // Built directly: the build's name is not checked as a setting is.
    const std::string chassis(standard_chassis());
    return Layout({{chassis, find_product("cDAQ-9181"), 0, 0}, {chassis + "Mod1", find_product("NI 9263"), 0, 1}});
}

const Device *Layout::find(std::string_view name) const
{
    for (const Device &device : devices_)
        if (same_name(device.name, name))
            return &device;
    return nullptr;
}

std::vector<const Device *> Layout::modules_in(const Device &chassis) const
{
    std::vector<const Device *> modules;
    for (const Device &device : devices_)
        if (!device.is_chassis() && device.chassis == chassis.index)
            modules.push_back(&device);
    std::sort(modules.begin(), modules.end(), [](const Device *a, const Device *b) { return a->slot < b->slot; });
    return modules;
}

std::uint32_t Layout::serial_number(const Device &device) const
{
    const auto product = static_cast<std::uint32_t>(device.product - kCatalogue);
    return 0x1A2C0000u + 0x100u * static_cast<std::uint32_t>(device.index) + product;
}

std::string Layout::channel_name(std::size_t output) const
{
    const Device &module = module_of_output(output);
    return module.name + "/ao" + std::to_string(output - module.first_output);
}

std::string Layout::channel_list(const Device &module) const
{
    std::string list;
    for (unsigned c = 0; c < module.product->outputs; ++c)
        list += (c ? ", " : "") + channel_name(module.first_output + c);
    return list;
}

ResolvedChannels Layout::resolve_channels(std::string_view list) const
{
    ResolvedChannels result;
    const ChannelListParse parsed = parse_channel_list(list);
    if (!parsed.ok) {
        result.status = -200170;
        result.details = "Physical Channel Name: " + parsed.bad_item;
        return result;
    }
    for (const ChannelRange &range : parsed.ranges) {
        const Device *device = find(range.device);
        if (!device) {
            result.status = -200220;
            result.details = "Device Specified: " + range.device;
            break;
        }
        // A chassis is a device too, but it has no analog outputs.
        const unsigned outputs = device->product->outputs;
        if (!same_name(range.kind, "ao") || range.first >= outputs || range.last >= outputs) {
            result.status = -200170;
            result.details = "Physical Channel Name: " + range.text + "\nDevice: " + range.device;
            break;
        }
        const int step = range.first <= range.last ? 1 : -1;
        for (long c = static_cast<long>(range.first);; c += step) {
            result.outputs.push_back(device->first_output + static_cast<std::size_t>(c));
            if (c == static_cast<long>(range.last))
                break;
        }
    }
    if (result.status != 0)
        result.outputs.clear();
    return result;
}

double Layout::max_rate(const std::vector<Channel> &channels) const
{
    double rate = kCatalogueMaxRate;
    for (const Channel &channel : channels)
        rate = std::min(rate, module_of(channel).product->max_rate);
    return rate;
}

std::vector<std::string> Layout::terminals(const Device &device) const
{
    const Device &chassis = chassis_of(device);
    if (!chassis.product->pfi)
        return {};
    return {"/" + chassis.name + "/PFI0", "/" + chassis.name + "/PFI1"};
}

bool Layout::has_terminal(const Device &device, std::string_view terminal) const
{
    for (const std::string &name : terminals(device))
        if (same_name(name, terminal))
            return true;
    return false;
}

}  // namespace daqmxsim
