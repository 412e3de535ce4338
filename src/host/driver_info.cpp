// aoquad_driver_info: which driver serves the library, from which file, its
// version, and what the device of the newest live handle is.
#include "aoquad_host.h"

#include "open_outputs.h"
#include "outputs.h"
#include "registry.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#ifndef AOQUAD_DRIVER_SIMULATED
// A build that does not define the macro describes the driver as NI-DAQmx.
#define AOQUAD_DRIVER_SIMULATED 0
#endif

namespace aoquad::host {
namespace {


constexpr const char *kDriverName =
    AOQUAD_DRIVER_SIMULATED ? "simulated chassis (aoquad's stand-in for NI-DAQmx)" : "NI-DAQmx";

// Text appended piece by piece into a fixed buffer, which holds the longest
// description: the file's path and the reason it failed, or two device
// names with their product types.
class Text {
public:
    // vsnprintf returns the length the text would have had, which may exceed the buffer, so the
    // offset is measured again from what was really stored. Once the buffer is full, further
    // pieces add nothing.
    [[gnu::format(printf, 2, 3)]] void add(const char *format, ...)
    {
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(text_ + used_, sizeof text_ - used_, format, args);
        va_end(args);
        if (n > 0)
            used_ = std::strlen(text_);
    }
    const char *get() const { return text_; }

private:
    char text_[kTextSize] = "";
    std::size_t used_ = 0;
};

constexpr std::size_t kProductSize = 256;

// Always adds something: the number, or why there is none. The function pointers are tested before
// use because a driver may lack them.
void addVersion(Text &info, const driver::Binding &binding)
{
    uInt32 major = 0, minor = 0;
    if (binding.host.DAQmxGetSysNIDAQMajorVersion == nullptr ||
        binding.host.DAQmxGetSysNIDAQMinorVersion == nullptr)
        info.add("unknown (the driver has no version functions)");
    else if (binding.host.DAQmxGetSysNIDAQMajorVersion(&major) < 0 ||
             binding.host.DAQmxGetSysNIDAQMinorVersion(&minor) < 0)
        info.add("unknown (the driver did not say)");
    else
        info.add("%lu.%lu", static_cast<unsigned long>(major), static_cast<unsigned long>(minor));
}

void addProductType(Text &info, const driver::Binding &binding, const char *device)
{
    char type[kProductSize] = "";
    if (binding.host.DAQmxGetDevProductType == nullptr ||
        binding.host.DAQmxGetDevProductType(device, type, sizeof type) < 0) {
        info.add("unknown product");
        return;
    }
    // Ends the text even if the driver filled the whole buffer.
    type[sizeof type - 1] = '\0';
    bool32 simulated = 0;
    // A missing function or a failed query counts as not simulated, so the description goes on
    // without the remark.
    const bool isSimulated = binding.host.DAQmxGetDevIsSimulated != nullptr &&
                             binding.host.DAQmxGetDevIsSimulated(device, &simulated) >= 0 &&
                             simulated;
    info.add("%s%s", type, isSimulated ? ", simulated" : "");
}

// Each chassis the channels name, followed by its modules; a device with
// no chassis on its own.
void addDevice(Text &info, const driver::Binding &binding)
{
    // Held by name to the end of the function, because `list` below is a reference obtained
    // through it.
    const OutputsRef newest = newestOutputs();
    if (!newest) {
        info.add("none open");
        return;
    }
    const ChannelList &list = newest->channels();
    // Resolved for all devices before anything is printed, since the grouping below compares each
    // device's chassis with the others'.
    char chassis[kMostChannels][kDeviceSize];
    for (std::int32_t d = 0; d < list.deviceCount; ++d)
        chassisOf(binding, list.devices[d], chassis[d]);
    bool listed[kMostChannels] = {};
    const char *separator = "";
    for (std::int32_t d = 0; d < list.deviceCount; ++d) {
        if (listed[d])
            continue;
        const char *own = chassis[d];
        info.add("%s%s (", separator, own);
        addProductType(info, binding, own);
        info.add(")");
        separator = ", ";
        // A device that is its own chassis is marked here, so the inner loop does not repeat it as
        // a module. For cDAQ1Mod1 and cDAQ1Mod2, both in cDAQ1, nothing is marked yet, and the
        // inner loop lists both after cDAQ1.
        listed[d] = std::strcmp(own, list.devices[d]) == 0;
        // Starts from 0, not d + 1, because device d itself may be a module still to be listed.
        for (std::int32_t m = 0; m < list.deviceCount; ++m) {
            if (listed[m] || std::strcmp(chassis[m], own) != 0)
                continue;
            listed[m] = true;
            info.add(", module %s (", list.devices[m]);
            addProductType(info, binding, list.devices[m]);
            info.add(")");
        }
    }
}

}  // namespace
}  // namespace aoquad::host

using namespace aoquad::host;
using aoquad::Outcome;
using aoquad::copyText;
using aoquad::report;

// The description is copied out whether or not the driver loaded, so a caller that gets the
// driver-missing code still has the file and the reason in its buffer. On success it returns 0
// without going through report.
extern "C" int32 aoquad_driver_info(char *text, int32 size)
{
    const aoquad::driver::Binding &binding = aoquad::driver::processBinding();
    Text info;
    info.add("driver: %s\nfile: %s", kDriverName, binding.path);
    if (binding.loaded) {
        info.add("\nversion: ");
        addVersion(info, binding);
        info.add("\ndevice: ");
        addDevice(info, binding);
    } else {
        info.add("\nnot loaded: %s", binding.error);
    }
    copyText(text, size, info.get());
    if (binding.loaded)
        return 0;
    Outcome out;
    out.own(AOQUAD_ERROR_DRIVER_MISSING, "aoquad_driver_info: %s", binding.error);
    return report(out);
}
