/* A trial as a schedule: a tone, a pause, a second tone three times, then
 * a third, back to back in one generation, and where each began. The
 * arrays are read in place, so they stay untouched until the schedule has
 * ended. */
#include "aoquad_host.h"

#include <math.h>
#include <stdio.h>

#define RATE 100000.0 /* scans per second */
#define TONE 20000    /* 0.2 s */

static int failed(int32 status)
{
    char text[2048];
    if (status == 0)
        return 0;
    aoquad_last_error(text, sizeof text);
    fprintf(stderr, "%d: %s\n", (int)status, text);
    return status < 0;
}

static void tone(double *samples, double hz)
{
    int i;
    for (i = 0; i < TONE; ++i)
        samples[i] = 0.5 * sin(2 * 3.14159265358979 * hz * i / RATE);
}

int main(void)
{
    static double a[TONE], b[TONE], c[TONE];
    static const double silence[1] = {0.0};
    const double *toneA[4] = {a, a, a, a}, *toneB[4] = {b, b, b, b}, *toneC[4] = {c, c, c, c};
    const double *pause[4] = {silence, silence, silence, silence};
    const char *names[4] = {"tone A", "pause", "tone B x 3", "tone C"};
    aoquad_outputs *outputs = NULL;
    int32 status;
    int64 segment, onset, played;
    double seconds;
    tone(a, 440);
    tone(b, 660);
    tone(c, 880);
    if (failed(aoquad_outputs_open(NULL, -1.0, 1.0, &outputs)))
        return 1;
    /* 0: the driver's buffer holds about half a second. */
    status = aoquad_outputs_schedule_begin(outputs, RATE, 0);
    if (status == 0)
        status = aoquad_outputs_schedule_add(outputs, toneA, 4, TONE, 1, NULL);
    if (status == 0) /* 0.3 s of 0 V: one scan, repeated */
        status = aoquad_outputs_schedule_add(outputs, pause, 4, 1, 30000, NULL);
    if (status == 0)
        status = aoquad_outputs_schedule_add(outputs, toneB, 4, TONE, 3, NULL);
    if (status == 0)
        status = aoquad_outputs_schedule_start(outputs);
    /* Segments may come while it plays, as long as they come in time. */
    if (status == 0)
        status = aoquad_outputs_schedule_add(outputs, toneC, 4, TONE, 1, NULL);
    if (status == 0)
        status = aoquad_outputs_schedule_end(outputs);
    if (status == 0)
        status = aoquad_outputs_wait(outputs, -1.0);
    for (segment = 0; status == 0 && segment < 4; ++segment) {
        status = aoquad_outputs_segment(outputs, segment, &onset, &played, &seconds);
        /* seconds: on aoquad_clock(), NaN where the generation did not run
         * in real time (the simulated chassis at time scale 0). */
        printf("%-10s at scan %7lld (%.6f s on the library's clock), %lld scans\n",
               names[segment], (long long)onset, seconds, (long long)played);
    }
    if (failed(status)) {
        aoquad_outputs_close(outputs);
        return 1;
    }
    return failed(aoquad_outputs_close(outputs));
}
