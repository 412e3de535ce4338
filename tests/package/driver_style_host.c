/* A host of the simulated chassis that declares the driver's functions as
 * the driver's own header does (stdcall on 32-bit Windows, decorated names
 * such as _DAQmxCreateTask@8 at link time; the variadic attribute functions
 * cdecl, _DAQmxGetDeviceAttribute) and links the simulator's import
 * library, then sets the simulator up through its header. Prints one line
 * per call, "NAME: RESULT", for the zip check to judge. */
#include <daqmxsim.h>

#include <stdio.h>

#if defined(_WIN32)
typedef long int32;
typedef unsigned long uInt32;
#else
typedef int int32;
typedef unsigned int uInt32;
#endif
typedef double float64;
typedef void *TaskHandle;

#if defined(_WIN32) && !defined(_WIN64)
#define DRIVER_CALL __stdcall
#else
#define DRIVER_CALL
#endif

#define VOLTS 10348

int32 DRIVER_CALL DAQmxCreateTask(const char taskName[], TaskHandle *taskHandle);
int32 DRIVER_CALL DAQmxCreateAOVoltageChan(TaskHandle taskHandle, const char physicalChannel[],
                                           const char nameToAssignToChannel[], float64 minVal,
                                           float64 maxVal, int32 units,
                                           const char customScaleName[]);
int32 DRIVER_CALL DAQmxClearTask(TaskHandle taskHandle);
int32 DRIVER_CALL DAQmxGetExtendedErrorInfo(char errorString[], uInt32 bufferSize);
int32 DAQmxGetDeviceAttribute(const char device[], int32 attribute, void *value, ...);

#define PRODUCT_TYPE 0x0631

int main(int argc, char **argv)
{
    const char *channels = argc > 1 ? argv[1] : "cDAQ1Mod1/ao0:3";
    TaskHandle task = NULL;
    printf("reset: %d\n", daqmxsim_reset());
    printf("create: %ld\n", (long)DAQmxCreateTask("driver style", &task));
    const int32 channel = DAQmxCreateAOVoltageChan(task, channels, "", -10.0, 10.0, VOLTS, NULL);
    printf("channel: %ld\n", (long)channel);
    if (channel < 0) {
        char text[2048] = "";
        DAQmxGetExtendedErrorInfo(text, sizeof text);
        printf("%s\n", text);
    }
    printf("live: %d\n", daqmxsim_live_tasks());
    char product[64] = "";
    const int32 got = DAQmxGetDeviceAttribute(argc > 2 ? argv[2] : "cDAQ1Mod1", PRODUCT_TYPE, product,
                                              (uInt32)sizeof product);
    printf("product: %ld %s\n", (long)got, product);
    printf("clear: %ld\n", (long)DAQmxClearTask(task));
    printf("live: %d\n", daqmxsim_live_tasks());
    return 0;
}
