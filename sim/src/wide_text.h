// UTF-8 <-> UTF-16 for the Windows API: the simulator keeps every path and
// setting as UTF-8 and hands Windows wide strings, so that any path works
// whatever the ANSI code page, and error texts show it as it is.
#ifndef DAQMXSIM_WIDE_TEXT_H
#define DAQMXSIM_WIDE_TEXT_H

#if defined(_WIN32)

#include <string>

namespace daqmxsim {

// False when `utf8` is not valid UTF-8.
bool wide_from_utf8(const std::string &utf8, std::wstring &wide);
std::string utf8_from_wide(const wchar_t *wide, std::size_t size);
inline std::string utf8_from_wide(const std::wstring &wide) { return utf8_from_wide(wide.data(), wide.size()); }

}  // namespace daqmxsim

#endif
#endif
