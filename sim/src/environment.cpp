/*
 * Reads one variable's value, or the sorted names that share a prefix, with a Windows and a POSIX
 * implementation behind the same two functions. The Windows side converts between UTF-8 and wide
 * strings at its edges, while the other passes the bytes through unchanged. Both give an empty
 * string for a variable that is not set, so a caller cannot tell that from one set to nothing.
 */
#include "environment.h"

#include "text_util.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>

#if defined(_WIN32)
#include "wide_text.h"

#include <windows.h>
#else
extern char **environ;
#endif

namespace daqmxsim {

#if defined(_WIN32)

std::string environment_value(const char *name)
{
    std::wstring wide_name;
    if (!wide_from_utf8(name, wide_name))
        return {};
    std::wstring value(256, L'\0');
    for (;;) {
        const DWORD n = GetEnvironmentVariableW(wide_name.c_str(), &value[0], static_cast<DWORD>(value.size()));
        if (n == 0)
            return {};
        if (n < value.size()) {
            value.resize(n);
            return utf8_from_wide(value);
        }
        // On success the call returns the length without the terminator, so a result that is not
        // below the buffer size means the buffer was short. The loop asks again because the value
        // may have changed in between.
        value.resize(n);  // the size it needs, its terminator included
    }
}

std::vector<std::string> environment_names(std::string_view prefix)
{
    std::vector<std::string> names;
    wchar_t *const block = GetEnvironmentStringsW();
    if (!block)
        return names;
    // "NAME=value\0NAME=value\0...\0"; names of the hidden per-drive
    // folders start with '='.
    for (const wchar_t *entry = block; *entry; entry += wcslen(entry) + 1) {
        // Searching from the second character keeps a leading '=' in the name: "=C:=C:\dir" gives
        // "=C:".
        const wchar_t *equals = wcschr(entry + 1, L'=');
        const std::size_t length = equals ? static_cast<std::size_t>(equals - entry) : wcslen(entry);
        const std::string name = utf8_from_wide(entry, length);
        if (name.size() >= prefix.size() && same_name(std::string_view(name).substr(0, prefix.size()), prefix))
            names.push_back(name);
    }
    FreeEnvironmentStringsW(block);
    std::sort(names.begin(), names.end());
    return names;
}

#else

std::string environment_value(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

std::vector<std::string> environment_names(std::string_view prefix)
{
    std::vector<std::string> names;
    for (char **entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        if (text.substr(0, prefix.size()) == prefix)
            names.emplace_back(text.substr(0, text.find('=')));
    }
    std::sort(names.begin(), names.end());
    return names;
}

#endif

}  // namespace daqmxsim
