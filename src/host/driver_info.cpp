// aoquad_driver_info: which driver serves the library, from which file, its
// version, and what the device of the newest live handle is.
#include "aoquad_host.h"

#include "outcome.h"
#include "outputs.h"
#include "registry.h"

#include <cstdio>
#include <cstring>
#include <string>

#ifndef AOQUAD_DRIVER_SIMULATED
#define AOQUAD_DRIVER_SIMULATED 0
#endif

namespace aoquad::host {
namespace {

constexpr const char *kDriverName =
    AOQUAD_DRIVER_SIMULATED ? "simulated chassis (aoquad's stand-in for NI-DAQmx)" : "NI-DAQmx";

std::string versionLine(const driver::Binding &binding)
{
    uInt32 major = 0, minor = 0;
    if (binding.host.DAQmxGetSysNIDAQMajorVersion == nullptr ||
        binding.host.DAQmxGetSysNIDAQMinorVersion == nullptr)
        return "unknown (the driver has no version functions)";
    if (binding.host.DAQmxGetSysNIDAQMajorVersion(&major) < 0 ||
        binding.host.DAQmxGetSysNIDAQMinorVersion(&minor) < 0)
        return "unknown (the driver did not say)";
    return std::to_string(major) + "." + std::to_string(minor);
}

std::string productType(const driver::Binding &binding, const std::string &device)
{
    char type[256] = "";
    if (binding.host.DAQmxGetDevProductType == nullptr)
        return "unknown product";
    if (binding.host.DAQmxGetDevProductType(device.c_str(), type, sizeof type) < 0)
        return "unknown product";
    type[sizeof type - 1] = '\0';
    std::string text = type;
    bool32 simulated = 0;
    if (binding.host.DAQmxGetDevIsSimulated != nullptr &&
        binding.host.DAQmxGetDevIsSimulated(device.c_str(), &simulated) >= 0 && simulated)
        text += ", simulated";
    return text;
}

std::string deviceLine(const driver::Binding &binding)
{
    const std::shared_ptr<Outputs> newest = newestOutputs();
    if (!newest)
        return "none open";
    return newest->device() + " (" + productType(binding, newest->device()) + "), module " +
           newest->module() + " (" + productType(binding, newest->module()) + ")";
}

}  // namespace
}  // namespace aoquad::host

using namespace aoquad::host;

extern "C" int32 aoquad_driver_info(char *text, int32 size)
{
    const aoquad::driver::Binding &binding = aoquad::driver::processBinding();
    std::string info = std::string("driver: ") + kDriverName + "\nfile: " + binding.path;
    if (binding.loaded) {
        info += "\nversion: " + versionLine(binding);
        info += "\ndevice: " + deviceLine(binding);
    } else {
        info += "\nnot loaded: ";
        info += binding.error;
    }
    copyText(text, size, info.c_str());
    if (binding.loaded)
        return 0;
    Outcome out;
    out.own(AOQUAD_ERROR_DRIVER_MISSING, "aoquad_driver_info: %s", binding.error);
    return report(out);
}
