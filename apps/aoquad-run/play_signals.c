/*
 * Notes the first stop signal in a flag that the playback loops poll; the handler does no other
 * work, so the exit status derived from the flag names that first signal. The feature macro must
 * precede every system header to have effect.
 */
#if !defined(_WIN32) && !defined(_POSIX_C_SOURCE)
#define _POSIX_C_SOURCE 200809L /* sigaction */
#endif
#include "play_signals.h"

#include <string.h>

volatile sig_atomic_t stopSignal = 0;

static void onStop(int signalNumber)
{
    if (stopSignal == 0)
        stopSignal = signalNumber;
}

void catchStopSignals(void)
{
    static const int kStops[] = {SIGINT, SIGTERM};
    for (size_t i = 0; i < sizeof kStops / sizeof kStops[0]; ++i) {
#if defined(_WIN32)
        signal(kStops[i], onStop);
#else
        /* Without SA_RESTART: a read or a wait for a pipe returns at the signal. */
        struct sigaction action;
        memset(&action, 0, sizeof action);
        action.sa_handler = onStop;
        sigemptyset(&action.sa_mask);
        sigaction(kStops[i], &action, NULL);
#endif
    }
}

int stoppedStatus(void) { return 128 + (int)stopSignal; }
