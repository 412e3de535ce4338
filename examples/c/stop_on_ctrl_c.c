/* Ctrl+C stops a playback: the signal handler only sets a flag, and the
 * thread that waits for the playback polls it and calls
 * aoquad_outputs_abort. The library's functions take locks and wait for
 * threads, so none of them may be called from a signal handler. Exits with
 * 130 after Ctrl+C, 1 after a failure, 0 when every scan was played. */
#include "aoquad_host.h"
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

static volatile sig_atomic_t stop_requested;

static void request_stop(int signal_number)
{
    (void)signal_number;
    stop_requested = 1;  /* and nothing else */
}

int main(void)
{
    const long long n = 3000000;  /* 30 s of a 1 Hz square wave at 100,000 scans/s */
    double *wave = malloc((size_t)n * sizeof *wave);
    aoquad_outputs *outputs = NULL;
    if (wave == NULL || aoquad_outputs_open(NULL, -10.0, 10.0, &outputs) < 0) {
        free(wave);
        return 1;
    }
    for (long long i = 0; i < n; ++i)
        wave[i] = (i / 50000) % 2 ? 1.0 : 0.0;
    signal(SIGINT, request_stop);
    int32 status = aoquad_outputs_start(outputs, wave, wave, wave, wave, n, 100000.0, 0);
    if (status >= 0) {
        printf("playing for 30 s; Ctrl+C stops it\n");
        fflush(stdout);
        /* Short waits, so that the flag is seen within a tenth of a second. */
        while ((status = aoquad_outputs_wait(outputs, 0.1)) == AOQUAD_ERROR_TIMED_OUT)
            if (stop_requested)
                aoquad_outputs_abort(outputs);  /* the next wait returns AOQUAD_ERROR_ABORTED */
    }
    if (status < 0 && status != AOQUAD_ERROR_ABORTED) {
        char text[2048];
        aoquad_last_error(text, sizeof text);
        fprintf(stderr, "%d: %s\n", (int)status, text);
    }
    int64 played = 0;
    aoquad_outputs_progress(outputs, &played);
    printf("%lld of %lld scans played\n", (long long)played, n);
    aoquad_outputs_close(outputs);  /* the arrays may go once the playback has ended */
    free(wave);
    return status == AOQUAD_ERROR_ABORTED ? 130 : status < 0;
}
