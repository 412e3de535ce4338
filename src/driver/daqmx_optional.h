/*
 * Driver functions that the host interface calls when the driver has them,
 * by their shapes only (the binding resolves them by name): the generic
 * attribute getters, which are variadic and so use the C calling
 * convention on 32-bit Windows too, and the start trigger. With the
 * attribute ids and values the library uses.
 */
#ifndef AOQUAD_DAQMX_OPTIONAL_H
#define AOQUAD_DAQMX_OPTIONAL_H

#include "daqmx_api.h"

#if defined(_WIN32) && !defined(_WIN64)
#  define AOQUAD_DAQMX_VARIADIC_CALL __cdecl
#else
#  define AOQUAD_DAQMX_VARIADIC_CALL
#endif

/* System attributes. */
#define AOQUAD_DAQMX_SYS_DEVICE_NAMES 0x193B /* string, comma-separated */
/* Device attributes. */
#define AOQUAD_DAQMX_DEV_PRODUCT_TYPE 0x0631
#define AOQUAD_DAQMX_DEV_AO_PHYSICAL_CHANNELS 0x231F /* string, comma-separated */
#define AOQUAD_DAQMX_DEV_AO_VOLTAGE_RANGES 0x299B /* float64 pairs */
#define AOQUAD_DAQMX_DEV_CHASSIS_OF_MODULE 0x29B7 /* string */
/* Timing attributes. */
#define AOQUAD_DAQMX_SAMPLE_CLOCK_RATE 0x1344 /* float64 */

/* Start trigger edges. */
#define AOQUAD_DAQMX_EDGE_RISING 10280
#define AOQUAD_DAQMX_EDGE_FALLING 10171

#ifdef __cplusplus
extern "C" {
#endif

typedef int32 (AOQUAD_DAQMX_VARIADIC_CALL *DAQmxGetSystemInfoAttributeFn)(
    int32 attribute, void *value, ...);
typedef int32 (AOQUAD_DAQMX_VARIADIC_CALL *DAQmxGetDeviceAttributeFn)(
    const char device[], int32 attribute, void *value, ...);
typedef int32 (AOQUAD_DAQMX_VARIADIC_CALL *DAQmxGetTimingAttributeFn)(
    TaskHandle task, int32 attribute, void *value, ...);
typedef int32 (DAQMX_CALL *DAQmxCfgDigEdgeStartTrigFn)(
    TaskHandle task, const char triggerSource[], int32 triggerEdge);

#ifdef __cplusplus
}
#endif

/* X(name, type) for each: the table the binding fills by name. */
#define AOQUAD_DAQMX_OPTIONAL_FUNCTIONS(X)                                    \
    X(DAQmxGetSystemInfoAttribute, DAQmxGetSystemInfoAttributeFn)             \
    X(DAQmxGetDeviceAttribute, DAQmxGetDeviceAttributeFn)                     \
    X(DAQmxGetTimingAttribute, DAQmxGetTimingAttributeFn)                     \
    X(DAQmxCfgDigEdgeStartTrig, DAQmxCfgDigEdgeStartTrigFn)

#endif /* AOQUAD_DAQMX_OPTIONAL_H */
