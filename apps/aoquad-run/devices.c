/* aoquad-run devices: prints the library's list of the devices the driver
 * knows as it gives it, NAME<TAB>PRODUCT<TAB>CHANNELS a line. */
#include "devices.h"

#include "about.h"
#include "aoquad_host.h"
#include "play_host.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef int32(AOQUAD_CALL *DevicesFunction)(char *, int32);
typedef int32(AOQUAD_CALL *LastErrorFunction)(char *, int32);

/* The first buffer, and the largest one tried. */
enum { kFirstSize = 1 << 16, kMostSize = 1 << 26 };

int runDevices(int argc, char **argv, FunctionFinder find)
{
    if (argc > 1) {
        fprintf(stderr, "aoquad-run: devices takes no arguments\n");
        printUsage(stderr);
        return 2;
    }
    (void)argv;
    void *listAddress = find("aoquad_devices");
    void *errorAddress = listAddress != NULL ? find("aoquad_last_error") : NULL;
    if (errorAddress == NULL)
        return 1;
    DevicesFunction list;
    LastErrorFunction lastError;
    memcpy(&list, &listAddress, sizeof list);
    memcpy(&lastError, &errorAddress, sizeof lastError);
    for (int32 size = kFirstSize;; size *= 4) {
        char *text = malloc((size_t)size);
        if (text == NULL) {
            fprintf(stderr, "aoquad-run: not enough memory for the list of devices\n");
            return 1;
        }
        const int32 status = list(text, size);
        /* A text cut short: the buffer was too small for it. */
        if (status == AOQUAD_ERROR_INVALID_ARGUMENT && strlen(text) + 1 >= (size_t)size &&
            size < kMostSize) {
            free(text);
            continue;
        }
        if (status < 0) {
            char why[4096];
            why[0] = '\0';
            lastError(why, (int32)sizeof why);
            reportText("", why);
        } else {
            fputs(text, stdout);
        }
        free(text);
        return status < 0 ? 1 : 0;
    }
}
