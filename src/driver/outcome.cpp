#include "outcome.h"

#include "aoquad_host.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace aoquad {
namespace {

bool replaces(int32 newer, int32 older)
{
    if (newer == 0 || older < 0)
        return false;
    return newer < 0 || older == 0;
}

// The driver's own words for `status`, fetched right after the call. A
// warning's extended text is taken only when it names that warning (the
// driver keeps it for the last error); otherwise the code's own text.
void driverText(const driver::Binding &binding, int32 status, char *text, std::size_t size)
{
    text[0] = '\0';
    binding.api.DAQmxGetExtendedErrorInfo(text, static_cast<uInt32>(size));
    text[size - 1] = '\0';
    if (status < 0)
        return;
    char code[32];
    std::snprintf(code, sizeof code, "Status Code: %d", static_cast<int>(status));
    if (std::strstr(text, code) != nullptr)
        return;
    text[0] = '\0';
    if (binding.host.DAQmxGetErrorString != nullptr) {
        binding.host.DAQmxGetErrorString(status, text, static_cast<uInt32>(size));
        text[size - 1] = '\0';
    }
}

}  // namespace

bool Outcome::driver(const driver::Binding &binding, int32 result, const char *doing, ...)
{
    if (!replaces(result, status))
        return result < 0;
    char detail[kTextSize];
    driverText(binding, result, detail, sizeof detail);
    va_list args;
    va_start(args, doing);
    const int n = std::vsnprintf(text, sizeof text, doing, args);
    va_end(args);
    const std::size_t used = n < 0 ? 0 : std::strlen(text);
    if (detail[0] != '\0')
        std::snprintf(text + used, sizeof text - used, "\n%s", detail);
    else
        std::snprintf(text + used, sizeof text - used, " (status %d)", static_cast<int>(result));
    status = result;
    named = false;
    return result < 0;
}

void Outcome::own(int32 code, const char *what, ...)
{
    if (!replaces(code, status))
        return;
    va_list args;
    va_start(args, what);
    std::vsnprintf(text, sizeof text, what, args);
    va_end(args);
    status = code;
    named = false;
}

void Outcome::merge(const Outcome &other)
{
    if (!replaces(other.status, status))
        return;
    status = other.status;
    named = other.named;
    std::memcpy(text, other.text, sizeof text);
}

void Outcome::name(const char *operation)
{
    if (status == 0 || named)
        return;
    named = true;
    char line[kTextSize];
    const int lead = std::snprintf(line, sizeof line, "%s: ", operation);
    if (lead <= 0 || static_cast<std::size_t>(lead) >= sizeof line)
        return;
    copyText(line + lead, static_cast<int32>(sizeof line) - lead, text);
    line[lead] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[lead])));
    std::memcpy(text, line, sizeof line);
}

int32 report(const Outcome &outcome)
{
    if (outcome.status != 0)
        setThreadError(outcome.status, outcome.text);
    return outcome.status;
}

void copyTextChecked(char *to, int32 size, const char *from, const char *what, Outcome &out)
{
    if (to == nullptr || size <= 0) {
        out.own(AOQUAD_ERROR_INVALID_ARGUMENT, "%s: the buffer is NULL or of no size", what);
        return;
    }
    copyText(to, size, from);
    const std::size_t length = std::strlen(from);
    if (length >= static_cast<std::size_t>(size))
        out.own(AOQUAD_ERROR_INVALID_ARGUMENT,
                "%s takes %lu bytes with its terminator: the buffer of %ld bytes holds it cut short",
                what, static_cast<unsigned long>(length + 1), static_cast<long>(size));
}

void copyText(char *to, int32 size, const char *from)
{
    if (to == nullptr || size <= 0)
        return;
    copyTextCut(to, static_cast<std::size_t>(size), from);
}

}  // namespace aoquad
