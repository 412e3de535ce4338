/*
 * Our declarations of the driver functions that the simulated chassis
 * serves beyond those aoquad uses: the generic attribute functions, the
 * scalar write, the every-N-samples event and the runtime environment, as
 * the driver vendor's Python package calls them. Include it after
 * daqmx_api.h's DAQMX_EXPORT is settled (the simulator's driver_api.h).
 *
 * On 32-bit Windows the attribute functions, being variadic, use the C
 * calling convention and are exported undecorated; the others are stdcall
 * as the rest of the driver's functions. Callbacks are cdecl everywhere.
 */
#ifndef DAQMX_ATTRIBUTE_API_H
#define DAQMX_ATTRIBUTE_API_H

#include "daqmx_api.h"

#if defined(_WIN32) && !defined(_WIN64)
#  define DAQMX_VARIADIC_CALL __cdecl
#else
#  define DAQMX_VARIADIC_CALL
#endif

/* System information. */
#define DAQmx_Sys_NIDAQMajorVersion 0x1272
#define DAQmx_Sys_NIDAQMinorVersion 0x1923
#define DAQmx_Sys_NIDAQUpdateVersion 0x2F22
#define DAQmx_Sys_DevNames 0x193B
/* Devices. */
#define DAQmx_Dev_ProductType 0x0631
#define DAQmx_Dev_AO_PhysicalChans 0x231F
#define DAQmx_Dev_AI_PhysicalChans 0x231E
#define DAQmx_Dev_IsSimulated 0x22CA
/* Tasks. */
#define DAQmx_Task_Name 0x1276
#define DAQmx_Task_Channels 0x1273
#define DAQmx_Task_NumChans 0x2181
/* Channels. */
#define DAQmx_ChanType 0x187F
#define DAQmx_AO_Max 0x1186
#define DAQmx_AO_Min 0x1187
#define DAQmx_AO_Resolution 0x182C
#define DAQmx_AO_ResolutionUnits 0x182B
#define DAQmx_AO_DAC_Rng_High 0x182E
#define DAQmx_AO_DAC_Rng_Low 0x182D
/* Timing. */
#define DAQmx_SampClk_Rate 0x1344
#define DAQmx_SampQuant_SampMode 0x1300
#define DAQmx_SampQuant_SampPerChan 0x1310
/* Writing. */
#define DAQmx_Write_RegenMode 0x1453
#define DAQmx_Write_NumChans 0x217E
#define DAQmx_Write_SpaceAvail 0x1460
#define DAQmx_Write_TotalSampPerChanGenerated 0x192B
#define DAQmx_Write_CurrWritePos 0x1458
/* The output buffer. */
#define DAQmx_Buf_Output_BufSize 0x186D

/* Attribute values. */
#define DAQmx_Val_AO 10102    /* channel type: analog output */
#define DAQmx_Val_Bits 10109  /* resolution units */

/* Every-N-samples event types. */
#define DAQmx_Val_Acquired_Into_Buffer 1
#define DAQmx_Val_Transferred_From_Buffer 2

#ifdef __cplusplus
extern "C" {
#endif

typedef int32 (DAQMX_CALLBACK *DAQmxEveryNSamplesEventCallbackPtr)(
    TaskHandle taskHandle, int32 everyNsamplesEventType, uInt32 nSamples,
    void *callbackData);

/* Get: a string attribute takes its buffer's size (uInt32) as the variadic
 * argument. Set: the value itself (int32, uInt32 and bool32 as 32-bit
 * integers, float64 as double). */
DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxGetSystemInfoAttribute(
    int32 attribute, void *value, ...);
DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxGetDeviceAttribute(
    const char device[], int32 attribute, void *value, ...);
DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxGetTaskAttribute(
    TaskHandle taskHandle, int32 attribute, void *value, ...);
DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxGetChanAttribute(
    TaskHandle taskHandle, const char channel[], int32 attribute,
    void *value, ...);
DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxSetChanAttribute(
    TaskHandle taskHandle, const char channel[], int32 attribute, ...);
DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxGetTimingAttribute(
    TaskHandle taskHandle, int32 attribute, void *value, ...);
DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxGetWriteAttribute(
    TaskHandle taskHandle, int32 attribute, void *value, ...);
DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxSetWriteAttribute(
    TaskHandle taskHandle, int32 attribute, ...);
DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxGetBufferAttribute(
    TaskHandle taskHandle, int32 attribute, void *value, ...);
DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxSetBufferAttribute(
    TaskHandle taskHandle, int32 attribute, ...);

DAQMX_EXPORT int32 DAQMX_CALL DAQmxWriteAnalogScalarF64(TaskHandle taskHandle,
    bool32 autoStart, float64 timeout, float64 value, bool32 *reserved);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxRegisterEveryNSamplesEvent(
    TaskHandle taskHandle, int32 everyNsamplesEventType, uInt32 nSamples,
    uInt32 options, DAQmxEveryNSamplesEventCallbackPtr callbackFunction,
    void *callbackData);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxSetRuntimeEnvironment(
    const char environment[], const char environmentVersion[],
    const char reserved1[], const char reserved2[]);

#ifdef __cplusplus
}
#endif

/* The variadic attribute functions, X(name) for each. */
#define DAQMX_ATTRIBUTE_FUNCTIONS(X)                                          \
    X(DAQmxGetSystemInfoAttribute)                                            \
    X(DAQmxGetDeviceAttribute)                                                \
    X(DAQmxGetTaskAttribute)                                                  \
    X(DAQmxGetChanAttribute)                                                  \
    X(DAQmxSetChanAttribute)                                                  \
    X(DAQmxGetTimingAttribute)                                                \
    X(DAQmxGetWriteAttribute)                                                 \
    X(DAQmxSetWriteAttribute)                                                 \
    X(DAQmxGetBufferAttribute)                                                \
    X(DAQmxSetBufferAttribute)

/* The other functions of this header, stdcall on 32-bit Windows. */
#define DAQMX_PACKAGE_FUNCTIONS(X)                                            \
    X(DAQmxWriteAnalogScalarF64)                                              \
    X(DAQmxRegisterEveryNSamplesEvent)                                        \
    X(DAQmxSetRuntimeEnvironment)

#endif /* DAQMX_ATTRIBUTE_API_H */
