/* Outputs of a module in slot 2: sixteen channels or four, any list the
 * driver takes, played in step by one task. The list may be given as the
 * first argument. */
#include "aoquad_host.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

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

int main(int argc, char **argv)
{
    const char *list = argc > 1 ? argv[1] : "cDAQ1Mod2/ao0:3";
    aoquad_outputs *outputs = NULL;
    char names[4096];
    int32 count = 0, status;
    double *samples;
    const double *channels[256];
    int i, c;
    if (failed(aoquad_outputs_open_channels(list, -1.0, 1.0, &outputs)))
        return 1;
    if (failed(aoquad_outputs_channels(outputs, &count, names, sizeof names))) {
        aoquad_outputs_close(outputs);
        return 1;
    }
    printf("%d channels: %s\n", (int)count, names);

    /* One row of SCANS samples per channel: channel c at (c + 1) x 10 Hz. */
    samples = malloc(sizeof(double) * SCANS * (size_t)count);
    if (samples == NULL) {
        aoquad_outputs_close(outputs);
        return 1;
    }
    for (c = 0; c < count; ++c) {
        for (i = 0; i < SCANS; ++i)
            samples[c * SCANS + i] = 0.5 * sin(2 * 3.14159265358979 * 10 * (c + 1) * i / RATE);
        channels[c] = samples + c * SCANS;
    }
    status = aoquad_outputs_play_n(outputs, channels, count, SCANS, RATE, 0);
    free(samples);
    if (failed(status) || failed(aoquad_outputs_close(outputs)))
        return 1;
    return 0;
}
