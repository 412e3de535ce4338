/* Says which driver the library uses, from which file, and whether the
 * chassis answers: run it on a lab PC before the first experiment. Exits 0
 * when the outputs could be opened, 1 otherwise. */
#include <aoquad_host.h>
#include <stdio.h>

int main(void)
{
    char text[2048];
    aoquad_outputs *outputs = NULL;
    if (aoquad_driver_info(text, sizeof text) != 0) {
        printf("%s\n", text); /* "not loaded:" and the reason */
        return 1;
    }
    int32 status = aoquad_outputs_open(NULL, -10.0, 10.0, &outputs); /* the build's chassis */
    if (status < 0) {
        aoquad_last_error(text, sizeof text);
        printf("the chassis does not answer (%d):\n%s\n", (int)status, text);
        return 1;
    }
    aoquad_driver_info(text, sizeof text); /* now with the device's product types */
    printf("%s\n", text);
    return aoquad_outputs_close(outputs) < 0;
}
