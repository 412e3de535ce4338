/* A stand-in driver library that lacks one of the thirteen functions
 * (DAQmxWaitUntilTaskDone), to show that the binding refuses it whole.
 * Built with PARTIAL_DRIVER_HAS_WAIT it has exactly the thirteen and none
 * of the host interface's functions, as an older driver would. */
#if defined(_WIN32)
#define DAQMX_EXPORT __declspec(dllexport)
#else
/* Default visibility keeps the symbols findable by name even when the build hides symbols by
   default. */
#define DAQMX_EXPORT __attribute__((visibility("default")))
#endif
#include "daqmx_api.h"

int32 DAQMX_CALL DAQmxSelfTestDevice(const char deviceName[]) { (void)deviceName; return 0; }
int32 DAQMX_CALL DAQmxResetDevice(const char deviceName[]) { (void)deviceName; return 0; }
/* The handle is the constant 1, the same for every task: non-null, so it passes for a created
   task, and never dereferenced, as the other functions ignore theirs. Nothing is allocated, so
   DAQmxClearTask has nothing to free. `taskHandle` must not be null. */
int32 DAQMX_CALL DAQmxCreateTask(const char taskName[], TaskHandle *taskHandle)
{
    (void)taskName;
    *taskHandle = (TaskHandle)1;
    return 0;
}
int32 DAQMX_CALL DAQmxCreateAOVoltageChan(TaskHandle t, const char p[], const char n[],
                                          float64 lo, float64 hi, int32 u, const char s[])
{
    (void)t; (void)p; (void)n; (void)lo; (void)hi; (void)u; (void)s;
    return 0;
}
int32 DAQMX_CALL DAQmxCfgSampClkTiming(TaskHandle t, const char s[], float64 r, int32 e,
                                       int32 m, uInt64 n)
{
    (void)t; (void)s; (void)r; (void)e; (void)m; (void)n;
    return 0;
}
int32 DAQMX_CALL DAQmxCfgOutputBuffer(TaskHandle t, uInt32 n) { (void)t; (void)n; return 0; }
/* The callback is neither stored nor called, so no done event ever arrives. */
int32 DAQMX_CALL DAQmxRegisterDoneEvent(TaskHandle t, uInt32 o, DAQmxDoneEventCallbackPtr f,
                                        void *d)
{
    (void)t; (void)o; (void)f; (void)d;
    return 0;
}
int32 DAQMX_CALL DAQmxWriteAnalogF64(TaskHandle t, int32 n, bool32 a, float64 to, bool32 l,
                                     const float64 w[], int32 *written, bool32 *r)
{
    (void)t; (void)a; (void)to; (void)l; (void)w; (void)r;
    /* Claims the full count without reading `w`: a write of 10 samples per channel reports 10. A
       caller that passes null for `written` gets only the status. */
    if (written)
        *written = n;
    return 0;
}
int32 DAQMX_CALL DAQmxStartTask(TaskHandle t) { (void)t; return 0; }
#if defined(PARTIAL_DRIVER_HAS_WAIT)
/* Returns at once whatever the timeout, so playback ends without taking real time. */
int32 DAQMX_CALL DAQmxWaitUntilTaskDone(TaskHandle t, float64 s) { (void)t; (void)s; return 0; }
#endif
int32 DAQMX_CALL DAQmxStopTask(TaskHandle t) { (void)t; return 0; }
int32 DAQMX_CALL DAQmxClearTask(TaskHandle t) { (void)t; return 0; }
int32 DAQMX_CALL DAQmxGetExtendedErrorInfo(char errorString[], uInt32 bufferSize)
{
    /* With a size of 0 not even the terminator fits, so nothing is written. */
    if (errorString && bufferSize)
        errorString[0] = '\0';
    return 0;
}
