/* Plays one second of a 50 Hz sine on ao0 (ao1 to ao3 hold 0 V) and exits
 * with 0 when every scan was played, 1 otherwise. */
#include "aoquad_host.h"
#include <math.h>
#include <stdio.h>

enum { RATE = 100000, SCANS = RATE };
static double sine[SCANS], zero[SCANS];

int main(void)
{
    aoquad_outputs *outputs = NULL;
    char text[2048];
    for (int i = 0; i < SCANS; ++i)
        sine[i] = 0.5 * sin(2 * 3.141592653589793 * 50 * i / RATE);
    int32 status = aoquad_outputs_open(NULL, -10.0, 10.0, &outputs);  /* NULL: the build's chassis */
    if (status >= 0)
        status = aoquad_outputs_play(outputs, sine, zero, zero, zero, SCANS, RATE, 0);
    if (status != 0 && aoquad_last_error(text, sizeof text) != 0)
        fprintf(stderr, "%d: %s\n", (int)status, text);
    aoquad_outputs_close(outputs);
    return status < 0;
}
