// What the driver says of itself and of its devices: error texts by code,
// its version, the devices' product types, and that they are simulated.
#include "driver_info.h"
#include "error_text.h"
#include "ops.h"

namespace daqmxsim {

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

int32 op_product_type(Sim &s, const char *name, char *buffer, uInt32 size)
{
    if (buffer && size > 0)
        buffer[0] = '\0';
    const Device *device = nullptr;
    if (const int32 status = find_device(s, name, device))
        return status;
    return copy_text(device->product->name, buffer, size);
}

int32 op_is_simulated(Sim &s, const char *name, bool32 *simulated)
{
    if (simulated)
        *simulated = 0;
    if (!name || !simulated)
        return fail(-200604);
    const Device *device = nullptr;
    if (const int32 status = find_device(s, name, device))
        return status;
    *simulated = 1;
    return 0;
}

}  // namespace daqmxsim
