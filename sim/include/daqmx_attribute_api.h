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
#define DAQmx_Sys_Tasks 0x1267
/* Devices. */
#define DAQmx_Dev_ProductType 0x0631
#define DAQmx_Dev_AO_PhysicalChans 0x231F
#define DAQmx_Dev_AI_PhysicalChans 0x231E
#define DAQmx_Dev_IsSimulated 0x22CA
#define DAQmx_Dev_ProductCategory 0x29A9
#define DAQmx_Dev_SerialNum 0x0632
#define DAQmx_Dev_ProductNum 0x231D
#define DAQmx_Dev_AO_MaxRate 0x2997
#define DAQmx_Dev_AO_MinRate 0x2998
#define DAQmx_Dev_AO_VoltageRngs 0x299B
#define DAQmx_Dev_AO_SampClkSupported 0x2996
#define DAQmx_Dev_AO_SupportedOutputTypes 0x2FD3
#define DAQmx_Dev_AO_SampModes 0x2FDD
#define DAQmx_Dev_CompactDAQ_ChassisDevName 0x29B7
#define DAQmx_Dev_CompactDAQ_SlotNum 0x29B8
#define DAQmx_Dev_Chassis_ModuleDevNames 0x29B6
#define DAQmx_Dev_Terminals 0x2A40
/* Physical channels. */
#define DAQmx_PhysicalChan_AO_SupportedOutputTypes 0x2FD9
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
#define DAQmx_AO_OutputType 0x1108
#define DAQmx_AO_TermCfg 0x188E
#define DAQmx_AO_VoltageUnits 0x1184
#define DAQmx_AO_DAC_Ref_Src 0x0132
#define DAQmx_AO_DAC_Ref_Val 0x1832
#define DAQmx_PhysicalChanName 0x18F5
#define DAQmx_ChanDescr 0x1926
#define DAQmx_AO_IdleOutputBehavior 0x2240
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
#define DAQmx_Val_Voltage 10322  /* output type */
#define DAQmx_Val_RSE 10083      /* terminal configuration: referenced single-ended */
#define DAQmx_Val_Internal 10200 /* DAC reference source */
#define DAQmx_Val_CompactDAQChassis 14658  /* product categories */
#define DAQmx_Val_CSeriesModule 14659

/* Every-N-samples event types. */
#define DAQmx_Val_Acquired_Into_Buffer 1
#define DAQmx_Val_Transferred_From_Buffer 2

#ifdef __cplusplus
extern "C" {
#endif

typedef int32 (DAQMX_CALLBACK *DAQmxEveryNSamplesEventCallbackPtr)(
    TaskHandle taskHandle, int32 everyNsamplesEventType, uInt32 nSamples,
    void *callbackData);

/* Get: a string or array attribute takes its buffer's size (uInt32: bytes
 * of a string, elements of an array) as the variadic argument. Set: the
 * value itself (int32, uInt32 and bool32 as 32-bit integers, float64 as
 * double, a string as const char *). */
DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxGetSystemInfoAttribute(
    int32 attribute, void *value, ...);
DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxGetDeviceAttribute(
    const char device[], int32 attribute, void *value, ...);
DAQMX_EXPORT int32 DAQMX_VARIADIC_CALL DAQmxGetPhysicalChanAttribute(
    const char physicalChannel[], int32 attribute, void *value, ...);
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
    X(DAQmxGetPhysicalChanAttribute)                                          \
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
