// The driver's declarations as the simulator implements them: the exported
// functions get the visibility (or dllexport) attribute. Include this header,
// never daqmx_api.h directly, so that every declaration carries it.
#ifndef DAQMXSIM_DRIVER_API_H
#define DAQMXSIM_DRIVER_API_H

#ifndef DAQMX_EXPORT
#  if defined(_WIN32)
#    define DAQMX_EXPORT __declspec(dllexport)
#  else
#    define DAQMX_EXPORT __attribute__((visibility("default")))
#  endif
#endif
#include "daqmx_api.h"
#include "daqmx_attribute_api.h"
#include "daqmx_timing_api.h"

#endif
