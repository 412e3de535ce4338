/* Plays four sines without blocking the program: starts the playback,
 * reports its progress while it runs, and exits with 1 when the open, the
 * start, the playback itself or the close failed, 0 when every scan was
 * played. */
#include "aoquad_host.h"
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

/* Reports a failure or a warning; true for a failure. */
static int failed(int32 status)
{
    char text[2048];
    if (status != 0) {
        aoquad_last_error(text, sizeof text);
        fprintf(stderr, "%s %d: %s\n", status < 0 ? "error" : "warning", (int)status, text);
    }
    return status < 0;
}

static int play_stimulus(const double *ch0, const double *ch1, const double *ch2,
                         const double *ch3, long long n, double rate)
{
    aoquad_outputs *outputs = NULL;
    const double zero[4] = {0, 0, 0, 0};
    int64 done = 0;
    int32 status;
    if (failed(aoquad_outputs_open(NULL, -10.0, 10.0, &outputs)))  /* NULL: the build's chassis */
        return 1;
    int result = failed(aoquad_outputs_set(outputs, zero));
    if (!result)
        result = failed(aoquad_outputs_start(outputs, ch0, ch1, ch2, ch3, n, rate, 0));
    if (!result) {
        /* start has returned; the arrays must stay as they are until the playback ends */
        while ((status = aoquad_outputs_wait(outputs, 0.5)) == AOQUAD_ERROR_TIMED_OUT) {
            aoquad_outputs_progress(outputs, &done);
            printf("%lld of %lld scans\n", (long long)done, n);
        }
        result = failed(status);  /* 0 (or a warning), AOQUAD_ERROR_ABORTED or the failure */
    }
    return failed(aoquad_outputs_close(outputs)) || result;
}

int main(void)
{
    const long long n = 200000;  /* 2 s at 100,000 scans/s */
    const double rate = 100000.0;
    double *ch[4];
    int result = 1;
    for (int c = 0; c < 4; ++c)
        ch[c] = malloc((size_t)n * sizeof *ch[c]);
    if (ch[0] && ch[1] && ch[2] && ch[3]) {
        for (int c = 0; c < 4; ++c)
            for (long long i = 0; i < n; ++i)
                ch[c][i] = 0.5 * sin(2 * 3.141592653589793 * 50 * (c + 1) * (double)i / rate);
        result = play_stimulus(ch[0], ch[1], ch[2], ch[3], n, rate);
    }
    for (int c = 0; c < 4; ++c)
        free(ch[c]);
    return result;
}
