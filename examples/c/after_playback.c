/* Outputs that go back to 0 V once a playback has ended, however it ended:
 * here a loop that the program aborts after a second. */
#include "aoquad_host.h"

#include <math.h>
#include <stdio.h>

#define RATE 10000.0 /* scans per second */
#define SCANS 100    /* one period of 100 Hz */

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
    char value[16];
    int32 status;
    int i, c;
    for (i = 0; i < SCANS; ++i)
        for (c = 0; c < 4; ++c)
            wave[c][i] = 0.5 + 0.25 * sin(2 * 3.14159265358979 * i / SCANS);
    if (failed(aoquad_outputs_open(NULL, -1.0, 1.0, &outputs)))
        return 1;
    status = aoquad_outputs_configure(outputs, "after_playback", "zero");
    if (!failed(status))
        status = aoquad_outputs_setting(outputs, "after_playback", value, sizeof value);
    if (!failed(status)) {
        printf("after_playback: %s\n", value);
        status = aoquad_outputs_loop(outputs, wave[0], wave[1], wave[2], wave[3], SCANS, RATE, 0);
    }
    if (!failed(status) && aoquad_outputs_wait(outputs, 1.0) == AOQUAD_ERROR_TIMED_OUT)
        status = aoquad_outputs_abort(outputs); /* returns with the outputs at 0 V */
    if (failed(status) || failed(aoquad_outputs_close(outputs)))
        return 1;
    return 0;
}
