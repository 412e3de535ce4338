// What the system, its devices and their physical channels tell of
// themselves through the attribute functions: the layout as the catalogue
// models it.
#include "attribute_reading.h"

#include "driver_info.h"

namespace daqmxsim {
namespace {

// A module's properties, which a chassis has not got.
bool module_only(std::int32_t id)
{
    switch (id) {
    case DAQmx_Dev_AO_MaxRate:
    case DAQmx_Dev_AO_MinRate:
    case DAQmx_Dev_AO_VoltageRngs:
    case DAQmx_Dev_AO_SampClkSupported:
    case DAQmx_Dev_AO_SupportedOutputTypes:
    case DAQmx_Dev_AO_SampModes:
    case DAQmx_Dev_CompactDAQ_ChassisDevName:
    case DAQmx_Dev_CompactDAQ_SlotNum: return true;
    default: return false;
    }
}

std::string joined(const std::vector<std::string> &names)
{
    std::string list;
    for (const std::string &name : names)
        list += (list.empty() ? "" : ", ") + name;
    return list;
}

std::string module_names(const Layout &layout, const Device &chassis)
{
    std::vector<std::string> names;
    for (const Device *module : layout.modules_in(chassis))
        names.push_back(module->name);
    return joined(names);
}

std::string device_names(const Layout &layout)
{
    std::vector<std::string> names;
    for (const Device &device : layout.devices())
        names.push_back(device.name);
    return joined(names);
}

}  // namespace

int32 read_system(const Sim &s, const Attribute &a, Reading &r)
{
    switch (a.id) {
    case DAQmx_Sys_NIDAQMajorVersion: r = integer_reading(kMajorVersion); break;
    case DAQmx_Sys_NIDAQMinorVersion: r = integer_reading(kMinorVersion); break;
    case DAQmx_Sys_NIDAQUpdateVersion: r = integer_reading(kUpdateVersion); break;
    // The simulator saves no task in a configuration of its own.
    case DAQmx_Sys_Tasks: r = text_reading(std::string()); break;
    default: r = text_reading(device_names(s.layout)); break;
    }
    return 0;
}

int32 read_device(const Sim &s, const Attribute &a, const Device &device, Reading &r)
{
    const bool module = !device.is_chassis();
    if ((module_only(a.id) && !module) || (a.id == DAQmx_Dev_Chassis_ModuleDevNames && module))
        return not_applicable(a, {}, "Device: " + device.name);
    const Product &product = *device.product;
    switch (a.id) {
    case DAQmx_Dev_ProductType: r = text_reading(product.name); break;
    case DAQmx_Dev_ProductCategory: r = integer_reading(module ? kCategoryModule : kCategoryChassis); break;
    case DAQmx_Dev_SerialNum: r = integer_reading(s.layout.serial_number(device)); break;
    case DAQmx_Dev_ProductNum: r = integer_reading(product.number); break;
    case DAQmx_Dev_AO_PhysicalChans: r = text_reading(module ? s.layout.channel_list(device) : std::string()); break;
    case DAQmx_Dev_AI_PhysicalChans: r = text_reading(std::string()); break;
    case DAQmx_Dev_AO_MaxRate: r = number_reading(product.max_rate); break;
    case DAQmx_Dev_AO_MinRate: r = number_reading(kMinRate); break;
    case DAQmx_Dev_AO_VoltageRngs: r = numbers_reading({kMinVolts, kMaxVolts}); break;
    case DAQmx_Dev_AO_SampClkSupported: r = integer_reading(1); break;
    case DAQmx_Dev_AO_SupportedOutputTypes: r = integers_reading({DAQmx_Val_Voltage}); break;
    case DAQmx_Dev_AO_SampModes: r = integers_reading({DAQmx_Val_FiniteSamps, DAQmx_Val_ContSamps}); break;
    case DAQmx_Dev_CompactDAQ_ChassisDevName: r = text_reading(s.layout.chassis_of(device).name); break;
    case DAQmx_Dev_CompactDAQ_SlotNum: r = integer_reading(device.slot); break;
    case DAQmx_Dev_Chassis_ModuleDevNames: r = text_reading(module_names(s.layout, device)); break;
    case DAQmx_Dev_Terminals: r = text_reading(joined(s.layout.terminals(device))); break;
    default: r = integer_reading(1); break;  // is simulated
    }
    return 0;
}

int32 read_physical_channel(const Attribute &, Reading &r)
{
    // Every analog output of the catalogue's modules gives voltage only.
    r = integers_reading({DAQmx_Val_Voltage});
    return 0;
}

}  // namespace daqmxsim
