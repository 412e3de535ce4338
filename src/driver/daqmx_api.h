/*
 * Our declarations of the part of the NI-DAQmx C interface that aoquad uses:
 * types, constants, the thirteen functions the console interface needs and
 * the streaming and information functions of the host interface. Shared by
 * the library's driver binding and by the simulated chassis, which
 * implements them.
 */
#ifndef AOQUAD_DAQMX_API_H
#define AOQUAD_DAQMX_API_H

/* The base types, shared with the public headers. */
#include "../../include/aoquad_types.h"

typedef uInt32 bool32;

/* On 32-bit Windows the driver's functions are stdcall and its callbacks
 * cdecl; elsewhere there is one convention. */
#if defined(_WIN32) && !defined(_WIN64)
#  define DAQMX_CALL __stdcall
#  define DAQMX_CALLBACK __cdecl
#else
#  define DAQMX_CALL
#  define DAQMX_CALLBACK
#endif

#define DAQmx_Val_Volts 10348
#define DAQmx_Val_Rising 10280
#define DAQmx_Val_FiniteSamps 10178
#define DAQmx_Val_ContSamps 10123
#define DAQmx_Val_GroupByChannel 0
#define DAQmx_Val_GroupByScanNumber 1
#define DAQmx_Val_WaitInfinitely (-1.0)

/* Write regeneration modes. */
#define DAQmx_Val_AllowRegen 10097
#define DAQmx_Val_DoNotAllowRegen 10158

/* DAQmxTaskControl actions. */
#define DAQmx_Val_Task_Start 0
#define DAQmx_Val_Task_Stop 1
#define DAQmx_Val_Task_Verify 2
#define DAQmx_Val_Task_Commit 3
#define DAQmx_Val_Task_Reserve 4
#define DAQmx_Val_Task_Unreserve 5
#define DAQmx_Val_Task_Abort 6

#ifdef __cplusplus
extern "C" {
#endif

typedef int32 (DAQMX_CALLBACK *DAQmxDoneEventCallbackPtr)(
    TaskHandle taskHandle, int32 status, void *callbackData);

/* DAQMX_EXPORT is empty for the library, which never links the driver; the
 * simulated chassis defines it to export its implementations. */
#ifndef DAQMX_EXPORT
#define DAQMX_EXPORT
#endif

DAQMX_EXPORT int32 DAQMX_CALL DAQmxSelfTestDevice(const char deviceName[]);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxResetDevice(const char deviceName[]);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxCreateTask(const char taskName[],
    TaskHandle *taskHandle);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxCreateAOVoltageChan(TaskHandle taskHandle,
    const char physicalChannel[], const char nameToAssignToChannel[],
    float64 minVal, float64 maxVal, int32 units,
    const char customScaleName[]);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxCfgSampClkTiming(TaskHandle taskHandle,
    const char source[], float64 rate, int32 activeEdge, int32 sampleMode,
    uInt64 sampsPerChan);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxCfgOutputBuffer(TaskHandle taskHandle,
    uInt32 numSampsPerChan);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxRegisterDoneEvent(TaskHandle taskHandle,
    uInt32 options, DAQmxDoneEventCallbackPtr callbackFunction,
    void *callbackData);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxWriteAnalogF64(TaskHandle taskHandle,
    int32 numSampsPerChan, bool32 autoStart, float64 timeout,
    bool32 dataLayout, const float64 writeArray[],
    int32 *sampsPerChanWritten, bool32 *reserved);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxStartTask(TaskHandle taskHandle);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxWaitUntilTaskDone(TaskHandle taskHandle,
    float64 timeToWait);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxStopTask(TaskHandle taskHandle);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxClearTask(TaskHandle taskHandle);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxGetExtendedErrorInfo(char errorString[],
    uInt32 bufferSize);

/* Streaming output, task state and driver information. */
DAQMX_EXPORT int32 DAQMX_CALL DAQmxSetWriteRegenMode(TaskHandle taskHandle,
    int32 data);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxGetWriteSpaceAvail(TaskHandle taskHandle,
    uInt32 *data);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxGetWriteTotalSampPerChanGenerated(
    TaskHandle taskHandle, uInt64 *data);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxIsTaskDone(TaskHandle taskHandle,
    bool32 *isTaskDone);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxTaskControl(TaskHandle taskHandle,
    int32 action);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxGetErrorString(int32 errorCode,
    char errorString[], uInt32 bufferSize);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxGetSysNIDAQMajorVersion(uInt32 *data);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxGetSysNIDAQMinorVersion(uInt32 *data);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxGetDevProductType(const char device[],
    char *data, uInt32 bufferSize);
DAQMX_EXPORT int32 DAQMX_CALL DAQmxGetDevIsSimulated(const char device[],
    bool32 *data);

#ifdef __cplusplus
}
#endif

/* The thirteen functions as one list, for tables that are filled by name:
 * X(name) for each. */
#define AOQUAD_DAQMX_FUNCTIONS(X)                                             \
    X(DAQmxSelfTestDevice)                                                    \
    X(DAQmxResetDevice)                                                       \
    X(DAQmxCreateTask)                                                        \
    X(DAQmxCreateAOVoltageChan)                                               \
    X(DAQmxCfgSampClkTiming)                                                  \
    X(DAQmxCfgOutputBuffer)                                                   \
    X(DAQmxRegisterDoneEvent)                                                 \
    X(DAQmxWriteAnalogF64)                                                    \
    X(DAQmxStartTask)                                                         \
    X(DAQmxWaitUntilTaskDone)                                                 \
    X(DAQmxStopTask)                                                          \
    X(DAQmxClearTask)                                                         \
    X(DAQmxGetExtendedErrorInfo)

/* The functions only the host interface uses. The binding resolves them
 * one by one: a driver without them still serves the thirteen above. */
#define AOQUAD_DAQMX_HOST_FUNCTIONS(X)                                        \
    X(DAQmxSetWriteRegenMode)                                                 \
    X(DAQmxGetWriteSpaceAvail)                                                \
    X(DAQmxGetWriteTotalSampPerChanGenerated)                                 \
    X(DAQmxIsTaskDone)                                                        \
    X(DAQmxTaskControl)                                                       \
    X(DAQmxGetErrorString)                                                    \
    X(DAQmxGetSysNIDAQMajorVersion)                                           \
    X(DAQmxGetSysNIDAQMinorVersion)                                           \
    X(DAQmxGetDevProductType)                                                 \
    X(DAQmxGetDevIsSimulated)

#endif /* AOQUAD_DAQMX_API_H */
