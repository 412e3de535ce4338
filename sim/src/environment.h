// The process's environment as UTF-8. On Windows it is read as wide
// strings: a path outside the ANSI code page arrives as it was set.
#ifndef DAQMXSIM_ENVIRONMENT_H
#define DAQMXSIM_ENVIRONMENT_H

#include <string>
#include <string_view>
#include <vector>

namespace daqmxsim {

// The value of `name`; "" when it is not set.
std::string environment_value(const char *name);

// The names of the variables that start with `prefix` (in any case on
// Windows, whose names have none), sorted.
std::vector<std::string> environment_names(std::string_view prefix);

}  // namespace daqmxsim

#endif
