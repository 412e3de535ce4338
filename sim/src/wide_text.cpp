/*
 * Converts between UTF-8 and UTF-16 with two Windows calls each way, one to measure and one to
 * fill. Empty input returns early because Windows rejects a length of 0.
 */
#include "wide_text.h"

#if defined(_WIN32)

#include <windows.h>

namespace daqmxsim {

bool wide_from_utf8(const std::string &utf8, std::wstring &wide)
{
    wide.clear();
    if (utf8.empty())
        return true;
    const int size = static_cast<int>(utf8.size());
    // The flag makes malformed UTF-8 fail instead of turning into replacement characters.
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (n <= 0)
        return false;
    wide.resize(static_cast<std::size_t>(n));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, &wide[0], n) == n;
}

std::string utf8_from_wide(const wchar_t *wide, std::size_t size)
{
    std::string utf8;
    if (size == 0)
        return utf8;
    const int wide_size = static_cast<int>(size);
    // Without flags a lone surrogate becomes U+FFFD instead of failing.
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, wide_size, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return utf8;
    utf8.resize(static_cast<std::size_t>(n));
    WideCharToMultiByte(CP_UTF8, 0, wide, wide_size, &utf8[0], n, nullptr, nullptr);
    return utf8;
}

}  // namespace daqmxsim

#endif
