/* The usage, --help and --version of aoquad-run. */
#include "about.h"

#include "aoquad_host.h"

#include <string.h>

typedef int32(AOQUAD_CALL *DriverInfoFunction)(char *, int32);

void printUsage(FILE *to)
{
    fprintf(to,
            "usage: aoquad-run [testSignal | testSinus | testPTP | main]\n"
            "       aoquad-run play [OPTION...] FILE   (see aoquad-run play --help)\n"
            "       aoquad-run devices   (the devices the driver knows, one a line)\n"
            "       aoquad-run --help | --version\n"
            "Runs one of the aoquad library's console routines (main by default)\n"
            "and exits with its result, or plays a sound file on the outputs.\n");
}

static const char kRoutines[] =
    "\n"
    "Routines (each prints its progress and the driver's errors, and after an\n"
    "error waits for Enter):\n"
    "  testSignal  plays a 10-scan test signal (0.01 to 0.04 V) at 10 scans/s\n"
    "              on ao0 to ao3: 1 s\n"
    "  testSinus   plays four sines of 0.05 V (0.25, 0.5, 1 and 2 Hz) at\n"
    "              100000 scans/s, in three blocks of 20 s\n"
    "  testPTP     the keyboard pulse test, in a loop: \"Continue\" (n ends it),\n"
    "              then \"Send a pulse\" (y sets all four outputs to 0.1 V, any\n"
    "              other key to 0 V)\n"
    "  main        the same as testPTP\n"
    "\n";

/* The library's description of its driver into `text`; its status, or 1
 * when the library or the function is missing (said on stderr). */
static int32 driverInfo(const char *library, FunctionFinder find, char *text, int32 size)
{
    text[0] = '\0';
    if (library == NULL)
        return 1;
    void *address = find("aoquad_driver_info");
    if (address == NULL)
        return 1;
    DriverInfoFunction info;
    memcpy(&info, &address, sizeof info);
    return info(text, size);
}

int printHelp(const char *library, FunctionFinder find)
{
    printUsage(stdout);
    fputs(kRoutines, stdout);
    if (library == NULL)
        return 0;
    printf("library: %s\n", library);
    char text[4096];
    driverInfo(library, find, text, (int32)sizeof text);
    /* Lines "driver:", "file:" and then "version:" and "device:", or
     * "not loaded:" with the reason. */
    if (text[0] != '\0')
        printf("%s\n", text);
    return 0;
}

int printVersion(const char *library, FunctionFinder find)
{
    printf("aoquad-run %s\n", AOQUAD_RUN_VERSION);
    char text[4096];
    driverInfo(library, find, text, (int32)sizeof text);
    /* Its first line names the driver; the simulator's adds what it is. */
    static const char kSimulated[] = "driver: simulated chassis";
    static const char kReal[] = "driver: NI-DAQmx";
    if (strncmp(text, kSimulated, sizeof kSimulated - 1) == 0) {
        printf("%s\n", kSimulated);
    } else if (strncmp(text, kReal, sizeof kReal - 1) == 0) {
        printf("%s\n", kReal);
    } else if (strncmp(text, "driver: ", 8) == 0) {
        printf("%.*s\n", (int)strcspn(text, "\n"), text);
    } else {
        printf("driver: unknown (the library cannot be loaded)\n");
        return 1;
    }
    return 0;
}
