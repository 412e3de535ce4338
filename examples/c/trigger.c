/* A playback that waits for a digital edge on a terminal of the chassis,
 * as from the experiment's other equipment: start returns once it is
 * armed, and the wait gives up after five seconds without an edge. */
#include "aoquad_host.h"

#include <math.h>
#include <stdio.h>

#define RATE 10000.0 /* scans per second */
#define SCANS 5000   /* half a second */

static int failed(int32 status)
{
    char text[2048];
    if (status == 0)
        return 0;
    aoquad_last_error(text, sizeof text);
    fprintf(stderr, "%d: %s\n", (int)status, text);
    return status < 0;
}

int main(void)
{
    static double signal[4][SCANS];
    aoquad_outputs *outputs = NULL;
    int64 generated = 0;
    int32 status;
    int i, c;
    for (i = 0; i < SCANS; ++i)
        for (c = 0; c < 4; ++c)
            signal[c][i] = 0.5 * sin(2 * 3.14159265358979 * 20 * i / RATE);
    if (failed(aoquad_outputs_open(NULL, -1.0, 1.0, &outputs)))
        return 1;
    status = aoquad_outputs_configure(outputs, "start_trigger", "/cDAQ1/PFI0");
    if (!failed(status))
        status = aoquad_outputs_configure(outputs, "start_trigger_edge", "rising");
    if (!failed(status))
        status = aoquad_outputs_start(outputs, signal[0], signal[1], signal[2], signal[3], SCANS,
                                      RATE, 0);
    if (!failed(status)) {
        aoquad_outputs_progress(outputs, &generated); /* 0 while it is armed */
        printf("armed, %lld scans generated; waiting for the edge on /cDAQ1/PFI0\n",
               (long long)generated);
        status = aoquad_outputs_wait(outputs, 5.0);
        if (status == AOQUAD_ERROR_TIMED_OUT) {
            fprintf(stderr, "no edge came within 5 s\n");
            aoquad_outputs_abort(outputs);
        }
    }
    if (failed(status) || failed(aoquad_outputs_close(outputs)))
        return 1;
    return 0;
}
