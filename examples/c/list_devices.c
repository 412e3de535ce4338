/* Lists the devices the driver knows, one a line (name, product type and
 * analog outputs, separated by tabs), then opens a chassis that is not
 * there: the error's last line names the devices that are. */
#include "aoquad_host.h"
#include <stdio.h>

int main(void)
{
    static char devices[1 << 16];  /* room for hundreds of devices */
    char text[4096];
    aoquad_outputs *outputs = NULL;
    int32 status = aoquad_devices(devices, sizeof devices);
    if (status < 0) {
        aoquad_last_error(text, sizeof text);
        fprintf(stderr, "%d: %s\n", (int)status, text);
        return 1;
    }
    fputs(devices, stdout);
    status = aoquad_outputs_open("NoSuchChassis", -10.0, 10.0, &outputs);
    if (status < 0) {
        aoquad_last_error(text, sizeof text);
        printf("%d: %s\n", (int)status, text);
    } else {
        aoquad_outputs_close(outputs);
    }
    return 0;
}
