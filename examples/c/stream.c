/* A stream: the signal is computed block by block while it plays, as a
 * program that reads a file or runs a closed loop would. Every write is
 * copied, so one block buffer is reused. */
#include "aoquad_host.h"

#include <math.h>
#include <stdio.h>

#define RATE 100000.0 /* scans per second */
#define BLOCK 10000   /* scans per write: 0.1 s */
#define BLOCKS 20     /* 2 s in all */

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
    static double block[4][BLOCK];
    aoquad_outputs *outputs = NULL;
    int32 status = 0;
    int b, i, c;
    if (failed(aoquad_outputs_open(NULL, -1.0, 1.0, &outputs)))
        return 1;
    /* 0: the driver's buffer is sized at the first write (0.5 s here). */
    status = aoquad_outputs_stream_begin(outputs, RATE, 0);
    for (b = 0; b < BLOCKS && status == 0; ++b) {
        for (i = 0; i < BLOCK; ++i) {
            const double t = (b * BLOCK + i) / RATE;
            for (c = 0; c < 4; ++c)
                block[c][i] = 0.5 * sin(2 * 3.14159265358979 * 50 * (c + 1) * t);
        }
        /* Waits while the buffer is full; an underflow (-200290) comes back
         * here if the program fell behind. */
        status = aoquad_outputs_stream_write(outputs, block[0], block[1], block[2], block[3],
                                             BLOCK, -1.0, NULL);
    }
    if (status == 0)
        status = aoquad_outputs_stream_end(outputs); /* plays the last scans, then ends */
    if (status == 0)
        status = aoquad_outputs_wait(outputs, -1.0);
    if (failed(status)) {
        aoquad_outputs_close(outputs);
        return 1;
    }
    return failed(aoquad_outputs_close(outputs));
}
