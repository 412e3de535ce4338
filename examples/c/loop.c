/* A function generator: one period of a waveform looped, first a fixed
 * number of times, then until the program stops it. */
#include "aoquad_host.h"

#include <math.h>
#include <stdio.h>

#define RATE 100000.0 /* scans per second */
#define SCANS 1000    /* one period of 100 Hz */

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
    static double wave[4][SCANS];
    aoquad_outputs *outputs = NULL;
    int64 generated = 0;
    int32 status;
    int i, c;
    for (i = 0; i < SCANS; ++i)
        for (c = 0; c < 4; ++c)
            wave[c][i] = 0.5 * sin(2 * 3.14159265358979 * (c + 1) * i / SCANS);
    if (failed(aoquad_outputs_open(NULL, -1.0, 1.0, &outputs)))
        return 1;

    /* 50 periods, then it ends by itself: 0.5 s. */
    status = aoquad_outputs_loop(outputs, wave[0], wave[1], wave[2], wave[3], SCANS, RATE, 50);
    if (!failed(status))
        status = aoquad_outputs_wait(outputs, -1.0);
    if (failed(status)) {
        aoquad_outputs_close(outputs);
        return 1;
    }

    /* Until stopped: here after 1 s, which the wait's timeout measures. A
     * program would stop it when its experiment ends. */
    status = aoquad_outputs_loop(outputs, wave[0], wave[1], wave[2], wave[3], SCANS, RATE, 0);
    if (!failed(status)) {
        status = aoquad_outputs_wait(outputs, 1.0);
        if (status == AOQUAD_ERROR_TIMED_OUT) {
            aoquad_outputs_progress(outputs, &generated);
            printf("%lld scans generated in 1 s\n", (long long)generated);
            aoquad_outputs_abort(outputs);
            status = aoquad_outputs_wait(outputs, 0.0); /* AOQUAD_ERROR_ABORTED */
            if (status == AOQUAD_ERROR_ABORTED)
                status = 0;
        }
    }
    if (failed(status)) {
        aoquad_outputs_close(outputs);
        return 1;
    }
    return failed(aoquad_outputs_close(outputs));
}
