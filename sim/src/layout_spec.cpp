/*
 * Turns the devices setting into a checked device list, or into a reason for refusing it. The work
 * takes two passes: parse_entry appends the entries one by one, then place_modules gives the
 * modules their chassis and slot. The second pass relies on the first for a product in each device
 * and for names that differ in more than case. The first fault ends the parse, and the list
 * reaches the result only after both passes succeed.
 */
#include "layout_spec.h"

namespace daqmxsim {
namespace {

bool is_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string product_names()
{
    std::string names;
    for (const Product &product : kCatalogue)
        names += (names.empty() ? "" : ", ") + std::string(product.name);
    return names;
}

// "<chassis>Mod<slot>": the chassis's name and the slot's digits, split at
// the last "Mod" that only digits follow; false for any other name.
bool split_module_name(std::string_view name, std::string_view &chassis, std::string_view &slot)
{
    // Searches from the right and stops at index 1, so the chassis part is never empty. The first
    // "Mod" met decides: "cDAQ1Mod2" splits into "cDAQ1" and "2", while "cDAQ1Mod2Modx" fails on
    // the "x" without trying the earlier "Mod".
    for (std::size_t at = name.size(); at-- > 1;) {
        if (!same_name(name.substr(at, 3), "Mod"))
            continue;
        slot = name.substr(at + 3);
        chassis = name.substr(0, at);
        if (slot.empty())
            return false;
        for (char c : slot)
            if (!is_digit(c))
                return false;
        // "Mod01" would be a second name for slot 1.
        return slot.size() == 1 || slot[0] != '0';
    }
    return false;
}

std::string slots_text(const Product &chassis)
{
    return chassis.slots == 1 ? "it has slot 1" : "its slots are 1 to " + std::to_string(chassis.slots);
}

// Finds each module's chassis and slot once every device is known: a
// chassis may be listed after its modules.
bool place_modules(std::vector<DeviceSpec> &devices, std::string &reason)
{
    for (DeviceSpec &module : devices) {
        if (module.product->chassis)
            continue;
        std::string_view chassis_name, slot;
        if (!split_module_name(module.name, chassis_name, slot)) {
            reason = "the module " + module.name + " is in no slot: a module is named <chassis>Mod<slot>";
            return false;
        }
        // The list's size stands for "not found", as no device has that index.
        std::size_t chassis = devices.size();
        for (std::size_t i = 0; i < devices.size(); ++i)
            if (same_name(devices[i].name, chassis_name))
                chassis = i;
        if (chassis == devices.size()) {
            reason = "the chassis " + std::string(chassis_name) + " of the module " + module.name + " is not listed";
            return false;
        }
        // The name may belong to another module: "AMod1Mod2" asks for slot 2 of "AMod1".
        const DeviceSpec &holder = devices[chassis];
        if (!holder.product->chassis) {
            reason = "the module " + module.name + " is in no slot: " + holder.name + " is a module, not a chassis";
            return false;
        }
        unsigned number = 0;
        // Builds the number digit by digit, "12" giving 1 and then 12. More than two digits give
        // 0, which the range check below refuses, so a long run of digits cannot overflow into a
        // valid slot.
        for (char c : slot)
            number = slot.size() > 2 ? 0 : number * 10 + static_cast<unsigned>(c - '0');
        if (number < 1 || number > holder.product->slots) {
            reason = "the module " + module.name + " is in slot " + std::string(slot) + ", which the " +
                     holder.product->name + " " + holder.name + " has not got (" + slots_text(*holder.product) +
                     ")";
            return false;
        }
        module.chassis = chassis;
        module.slot = number;
    }
    return true;
}

bool parse_entry(std::string_view entry, std::vector<DeviceSpec> &devices, std::string &reason)
{
    const std::size_t equals = entry.find('=');
    // Reached by an empty setting, and also by a semicolon at the end or two in a row.
    if (entry.empty()) {
        reason = "an entry is empty";
        return false;
    }
    if (equals == std::string_view::npos) {
        reason = quoted(entry) + " is not NAME=PRODUCT";
        return false;
    }
    // Only the first '=' splits the entry; a later one becomes part of the product name.
    const std::string_view name = trim(entry.substr(0, equals));
    const std::string_view product_name = trim(entry.substr(equals + 1));
    bool good_name = !name.empty();
    for (char c : name)
        good_name = good_name && is_name_char(c);
    if (!good_name) {
        reason = quoted(name) + " is no device name: a name has letters, digits, '_' and '-'";
        return false;
    }
    const Product *product = find_product(product_name);
    if (!product) {
        reason = quoted(product_name) + " is no product of the simulated chassis, whose products are " +
                 product_names();
        return false;
    }
    // place_modules looks a chassis up by name, so two names differing only in case would make its
    // choice ambiguous.
    for (const DeviceSpec &other : devices)
        if (same_name(other.name, name)) {
            reason = "two devices are named " + std::string(name);
            return false;
        }
    DeviceSpec device;
    device.name = std::string(name);
    device.product = product;
    // The size before the push is the device's own index, which is final for a chassis;
    // place_modules overwrites it for a module.
    device.chassis = devices.size();
    devices.push_back(std::move(device));
    return true;
}

}  // namespace

LayoutSpecParse parse_layout_spec(std::string_view text)
{
    LayoutSpecParse result;
    std::vector<DeviceSpec> devices;
    for (std::size_t pos = 0;;) {
        const std::size_t semicolon = text.find(';', pos);
        const std::string_view entry =
            trim(text.substr(pos, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - pos));
        if (!parse_entry(entry, devices, result.reason))
            return result;
        if (semicolon == std::string_view::npos)
            break;
        // After a final semicolon this equals the text's size, where substr still gives an empty
        // view, refused as an empty entry.
        pos = semicolon + 1;
    }
    if (!place_modules(devices, result.reason))
        return result;
    result.ok = true;
    result.devices = std::move(devices);
    return result;
}

}  // namespace daqmxsim
