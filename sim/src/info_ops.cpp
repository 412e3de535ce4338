// What the driver says of itself and of its devices: error texts by code,
// its version, the devices' product types, and that they are simulated.
#include "driver_info.h"
#include "error_text.h"
#include "ops.h"
#include "text_util.h"

namespace daqmxsim {
namespace {

constexpr const char *kChassisType = "cDAQ-9181";
constexpr const char *kModuleType = "NI 9263";

// The name must not be null, as it is appended to a std::string; both callers check that first.
int32 unknown_device(const char *device)
{
    return fail(-200220, {}, std::string("Device Specified: ") + device);
}

}  // namespace

// Null means neither the chassis nor its module; the operations below turn that into the
// unknown-device error.
const char *product_of(const char *device)
{
    if (chassis::is_chassis(device))
        return kChassisType;
    if (same_name(device, chassis::module_name()))
        return kModuleType;
    return nullptr;
}

int32 op_error_string(int32 code, char *buffer, uInt32 size)
{
    // Code 0 gets its fixed text whatever the lookup returns, and a code without a text gets the
    // fallback, so the text copied is not empty.
    std::string_view text = message_for(code);
    if (code == 0)
        text = "No error has occurred.";
    else if (text.empty())
        text = "Error code could not be found.";
    return copy_text(text, buffer, size);
}

int32 op_driver_version(VersionPart which, uInt32 *value)
{
    if (!value)
        return fail(-200604);
    *value = which == VersionPart::Major ? kMajorVersion : kMinorVersion;
    return 0;
}

int32 op_product_type(const char *device, char *buffer, uInt32 size)
{
    // Emptied before the checks, so a refused name does not leave the host's old bytes there. Size
    // 0 has no room even for the terminator.
    if (buffer && size > 0)
        buffer[0] = '\0';
    if (!device)
        return fail(-200604);
    const char *type = product_of(device);
    return type ? copy_text(type, buffer, size) : unknown_device(device);
}

int32 op_is_simulated(const char *device, bool32 *simulated)
{
    // Cleared first, so that the failures below leave 0 behind.
    if (simulated)
        *simulated = 0;
    if (!device || !simulated)
        return fail(-200604);
    if (!product_of(device))
        return unknown_device(device);
    *simulated = 1;
    return 0;
}

}  // namespace daqmxsim
