// aoquad_version and aoquad_status_text: the library's version, and one
// line for any status.
#include "aoquad_host.h"

#include "driver/outcome.h"

#include <cstdio>

namespace aoquad::host {
namespace {

// Null means the code is not one of the library's own, and aoquad_status_text then asks the
// driver. A new library code needs a case here, or it would be looked up as a driver code.
const char *libraryText(int32 status)
{
    switch (status) {
    case 0: return "success";
    case AOQUAD_ERROR_INVALID_ARGUMENT: return "invalid argument: refused before any driver call";
    case AOQUAD_ERROR_INVALID_HANDLE: return "invalid handle: NULL, closed or never opened";
    case AOQUAD_ERROR_BUSY: return "busy: a playback runs on these outputs";
    case AOQUAD_ERROR_TIMED_OUT: return "timed out: the playback goes on";
    case AOQUAD_ERROR_OUT_OF_MEMORY: return "out of memory: memory or a thread was refused";
    case AOQUAD_ERROR_DRIVER_MISSING: return "driver missing: the driver or one of its functions";
    case AOQUAD_ERROR_ABORTED: return "aborted: the playback was aborted";
    case AOQUAD_ERROR_NO_STREAM: return "no stream or schedule takes scans on these outputs";
    default: return nullptr;
    }
}

}  // namespace
}  // namespace aoquad::host

extern "C" {

// Any of the pointers may be null, so a caller can ask for one part alone.
int32 aoquad_version(int32 *major, int32 *minor, int32 *patch)
{
    if (major != nullptr)
        *major = AOQUAD_VERSION_MAJOR;
    if (minor != nullptr)
        *minor = AOQUAD_VERSION_MINOR;
    if (patch != nullptr)
        *patch = AOQUAD_VERSION_PATCH;
    return 0;
}

int32 aoquad_status_text(int32 status, char *text, int32 size)
{
    aoquad::Outcome out;
    char line[aoquad::kTextSize];
    // Status 0 is answered here too, so success never needs the driver.
    if (const char *own = aoquad::host::libraryText(status)) {
        std::snprintf(line, sizeof line, "%s", own);
    } else {
        // The driver's own words for its codes, when it can be loaded.
        const aoquad::driver::Binding &binding = aoquad::driver::processBinding();
        line[0] = '\0';
        // A negative return counts as no text. The terminator forced into the last byte keeps the
        // scan for line breaks inside the buffer, even if the driver filled it.
        if (binding.loaded && binding.host.DAQmxGetErrorString != nullptr &&
            binding.host.DAQmxGetErrorString(status, line, static_cast<uInt32>(sizeof line)) >= 0)
            line[sizeof line - 1] = '\0';
        else
            line[0] = '\0';
        // One line: the first of the driver's.
        for (char *c = line; *c != '\0'; ++c)
            if (*c == '\n' || *c == '\r')
                *c = '\0';
        // Also reached when the driver's text starts with a line break, since the cut leaves it
        // empty. Status -5 then reads "driver status -5".
        if (line[0] == '\0')
            std::snprintf(line, sizeof line, "driver status %ld", static_cast<long>(status));
    }
    // Nothing before this touches `out`, so a missing driver or an unknown code is no failure of
    // this call.
    aoquad::copyTextChecked(text, size, line, "The status text", out);
    out.name("aoquad_status_text");
    return aoquad::report(out);
}

}  // extern "C"
