// The functions a fault rule can name: the driver functions and "done",
// the end of a generation. Call counters are indexed by this enum.
#ifndef DAQMXSIM_FUNCTION_NAMES_H
#define DAQMXSIM_FUNCTION_NAMES_H

#include "driver_api.h"

#include <cstddef>

namespace daqmxsim {

enum class Fn : unsigned {
#define DAQMXSIM_FN_ENUM(name) name,
    AOQUAD_DAQMX_FUNCTIONS(DAQMXSIM_FN_ENUM)
    AOQUAD_DAQMX_HOST_FUNCTIONS(DAQMXSIM_FN_ENUM)
    DAQMX_ATTRIBUTE_FUNCTIONS(DAQMXSIM_FN_ENUM)
    DAQMX_PACKAGE_FUNCTIONS(DAQMXSIM_FN_ENUM)
    DAQMX_TIMING_ATTRIBUTE_FUNCTIONS(DAQMXSIM_FN_ENUM)
    DAQMX_TIMING_FUNCTIONS(DAQMXSIM_FN_ENUM)
#undef DAQMXSIM_FN_ENUM
    Done,
    Count
};

constexpr std::size_t kFnCount = static_cast<std::size_t>(Fn::Count);

inline constexpr const char *kFnNames[kFnCount] = {
#define DAQMXSIM_FN_NAME(name) #name,
    AOQUAD_DAQMX_FUNCTIONS(DAQMXSIM_FN_NAME)
    AOQUAD_DAQMX_HOST_FUNCTIONS(DAQMXSIM_FN_NAME)
    DAQMX_ATTRIBUTE_FUNCTIONS(DAQMXSIM_FN_NAME)
    DAQMX_PACKAGE_FUNCTIONS(DAQMXSIM_FN_NAME)
    DAQMX_TIMING_ATTRIBUTE_FUNCTIONS(DAQMXSIM_FN_NAME)
    DAQMX_TIMING_FUNCTIONS(DAQMXSIM_FN_NAME)
#undef DAQMXSIM_FN_NAME
    "done",
};

inline const char *fn_name(Fn fn) { return kFnNames[static_cast<std::size_t>(fn)]; }

}  // namespace daqmxsim

#endif
