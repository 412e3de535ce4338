/* A host compiled and linked as MSVC does (clang for the MSVC target and
 * lld-link, with no C runtime at all: nothing but the zip's import
 * libraries), so that the zip's .lib files are shown to suit MSVC's linker.
 * Its exit status tells what it saw: 0 as expected, else the step that
 * differed. Built with SIMULATED for the simulated zip. */
typedef long int32;
typedef void *TaskHandle;
typedef struct aoquad_outputs aoquad_outputs;

#define DRIVER_MISSING (-1000006)

__declspec(dllimport) int32 __cdecl aoquad_outputs_open(const char *device, double minVolts,
                                                        double maxVolts,
                                                        aoquad_outputs **outputs);
__declspec(dllimport) int32 __cdecl aoquad_outputs_close(aoquad_outputs *outputs);

#if defined(SIMULATED)
/* As the driver's header declares them: stdcall on 32-bit, but for the
 * variadic attribute functions, which are cdecl. */
__declspec(dllimport) int32 __stdcall DAQmxCreateTask(const char taskName[], TaskHandle *task);
__declspec(dllimport) int32 __stdcall DAQmxClearTask(TaskHandle task);
__declspec(dllimport) int32 __cdecl DAQmxGetDeviceAttribute(const char device[], int32 attribute, void *value,
                                                            ...);
__declspec(dllimport) int __cdecl daqmxsim_live_tasks(void);

#define PRODUCT_TYPE 0x0631
#endif

/* The C runtime's mark that floating point is used; without a runtime the
 * program defines it. */
int _fltused = 0;

int __stdcall start(void)
{
    aoquad_outputs *outputs = 0;
    const int32 opened = aoquad_outputs_open(0, -10.0, 10.0, &outputs);
#if defined(SIMULATED)
    if (opened != 0 || aoquad_outputs_close(outputs) != 0)
        return 1;
    TaskHandle task = 0;
    if (DAQmxCreateTask("msvc style", &task) != 0 || daqmxsim_live_tasks() != 1)
        return 2;
    if (DAQmxClearTask(task) != 0 || daqmxsim_live_tasks() != 0)
        return 3;
    /* The module's product, "NI 9263". */
    char product[16];
    if (DAQmxGetDeviceAttribute(MODULE, PRODUCT_TYPE, product, (unsigned long)sizeof product) != 0 ||
        product[0] != 'N' || product[6] != '3' || product[7] != '\0')
        return 4;
#else
    if (opened != DRIVER_MISSING)
        return 1;
#endif
    return 0;
}
