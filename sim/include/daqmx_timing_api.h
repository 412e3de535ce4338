/*
 * Our declarations of the driver functions of timing and start triggers,
 * exported signals and unscaled writes that the simulated chassis serves,
 * as the driver vendor's Python package calls them. Include it after
 * daqmx_attribute_api.h (the simulator's driver_api.h does).
 *
 * On 32-bit Windows the variadic attribute functions use the C calling
 * convention and are exported undecorated; the others are stdcall as the
 * rest of the driver's functions.
 */
#ifndef DAQMX_TIMING_API_H
#define DAQMX_TIMING_API_H

#include "daqmx_attribute_api.h"

#ifndef _NI_int16_DEFINED_
#define _NI_int16_DEFINED_
typedef signed short int16;
#endif
#ifndef _NI_uInt16_DEFINED_
#define _NI_uInt16_DEFINED_
typedef unsigned short uInt16;
#endif

/* Timing. */
#define DAQmx_SampTimingType 0x1347
#define DAQmx_SampClk_Src 0x1852
#define DAQmx_SampClk_ActiveEdge 0x1301
#define DAQmx_SampClk_MaxRate 0x22C8
/* The start trigger. */
#define DAQmx_StartTrig_Type 0x1393
#define DAQmx_DigEdge_StartTrig_Src 0x1407
#define DAQmx_DigEdge_StartTrig_Edge 0x1404

/* Attribute values. */
#define DAQmx_Val_Falling 10171
#define DAQmx_Val_SampClk 10388    /* timing type: sample clock */
#define DAQmx_Val_OnDemand 10390   /* timing type: software-timed */
#define DAQmx_Val_DigEdge 10150    /* start trigger: digital edge */
#define DAQmx_Val_None 10230       /* start trigger: none */
/* Signals to export. */
#define DAQmx_Val_SampleClock 12487
#define DAQmx_Val_StartTrigger 12491

#ifdef __cplusplus
extern "C" {
#endif

/* Set: the value itself (int32 as a 32-bit integer, float64 as double,
 * uInt64 as a 64-bit integer, a string as const char *). */
DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxSetTimingAttribute(
    TaskHandle taskHandle, int32 attribute, ...);
DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxGetTrigAttribute(
    TaskHandle taskHandle, int32 attribute, void *value, ...);
DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxSetTrigAttribute(
    TaskHandle taskHandle, int32 attribute, ...);

DAQMX_EXPORT int32 DAQMX_CALL DAQmxResetTimingAttribute(TaskHandle taskHandle,
    int32 attribute);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxResetTrigAttribute(TaskHandle taskHandle,
    int32 attribute);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxCfgDigEdgeStartTrig(TaskHandle taskHandle,
    const char triggerSource[], int32 triggerEdge);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxDisableStartTrig(TaskHandle taskHandle);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxExportSignal(TaskHandle taskHandle,
    int32 signalID, const char outputTerminal[]);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxWriteBinaryI16(TaskHandle taskHandle,
    int32 numSampsPerChan, bool32 autoStart, float64 timeout,
    bool32 dataLayout, const int16 writeArray[], int32 *sampsPerChanWritten,
    bool32 *reserved);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxWriteBinaryU16(TaskHandle taskHandle,
    int32 numSampsPerChan, bool32 autoStart, float64 timeout,
    bool32 dataLayout, const uInt16 writeArray[], int32 *sampsPerChanWritten,
    bool32 *reserved);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxWriteBinaryI32(TaskHandle taskHandle,
    int32 numSampsPerChan, bool32 autoStart, float64 timeout,
    bool32 dataLayout, const int32 writeArray[], int32 *sampsPerChanWritten,
    bool32 *reserved);

#ifdef __cplusplus
}
#endif

/* The variadic functions of this header, X(name) for each. */
#define DAQMX_TIMING_ATTRIBUTE_FUNCTIONS(X)                                   \
    X(DAQmxSetTimingAttribute)                                                \
    X(DAQmxGetTrigAttribute)                                                  \
    X(DAQmxSetTrigAttribute)

/* The other functions of this header, stdcall on 32-bit Windows. */
#define DAQMX_TIMING_FUNCTIONS(X)                                             \
    X(DAQmxResetTimingAttribute)                                              \
    X(DAQmxResetTrigAttribute)                                                \
    X(DAQmxCfgDigEdgeStartTrig)                                               \
    X(DAQmxDisableStartTrig)                                                  \
    X(DAQmxExportSignal)                                                      \
    X(DAQmxWriteBinaryI16)                                                    \
    X(DAQmxWriteBinaryU16)                                                    \
    X(DAQmxWriteBinaryI32)

#endif /* DAQMX_TIMING_API_H */
