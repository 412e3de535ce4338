/* Ctrl+C (SIGINT) and SIGTERM stop a playback cleanly. */
#ifndef AOQUAD_RUN_PLAY_SIGNALS_H
#define AOQUAD_RUN_PLAY_SIGNALS_H

#include <signal.h>

/* 0, or the number of the first stop signal received. */
extern volatile sig_atomic_t stopSignal;

/* Installs the handlers; a blocked read or wait then returns early. */
void catchStopSignals(void);

/* The exit status after a stop signal: 128 + its number (130, 143). */
int stoppedStatus(void);

#endif
