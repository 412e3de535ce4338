/* The host interface as aoquad-run play uses it: the library's functions
 * found by name, its errors as one line on stderr, and the wait for a
 * playback that serves the progress line and the stop signals. */
#ifndef AOQUAD_RUN_PLAY_HOST_H
#define AOQUAD_RUN_PLAY_HOST_H

#include "aoquad_host.h"
#include "play.h"

#include <stdint.h>

typedef struct Host {
    int32(AOQUAD_CALL *open)(const char *, float64, float64, aoquad_outputs **);
    int32(AOQUAD_CALL *openChannels)(const char *, float64, float64, aoquad_outputs **);
    int32(AOQUAD_CALL *channels)(aoquad_outputs *, int32 *, char *, int32);
    int32(AOQUAD_CALL *configure)(aoquad_outputs *, const char *, const char *);
    int32(AOQUAD_CALL *loopN)(aoquad_outputs *, const float64 *const *, int32, int64, float64,
                              int64);
    int32(AOQUAD_CALL *streamBegin)(aoquad_outputs *, float64, int32);
    int32(AOQUAD_CALL *streamWriteN)(aoquad_outputs *, const float64 *const *, int32, int32,
                                     float64, int32 *);
    int32(AOQUAD_CALL *streamEnd)(aoquad_outputs *);
    int32(AOQUAD_CALL *actualRate)(aoquad_outputs *, float64 *);
    int32(AOQUAD_CALL *wait)(aoquad_outputs *, float64);
    int32(AOQUAD_CALL *progress)(aoquad_outputs *, int64 *);
    int32(AOQUAD_CALL *abort)(aoquad_outputs *);
    int32(AOQUAD_CALL *close)(aoquad_outputs *);
    int32(AOQUAD_CALL *lastError)(char *, int32);
} Host;

/* How long one wait or write lasts before the stop signals and the
 * progress line are looked at. */
#define kPollSeconds 0.05

/* Fills the table; 0 when a function is missing (said on stderr). */
int resolveHost(Host *host, FunctionFinder find);

/* The library's last error or warning as one line on stderr: "aoquad-run: ",
 * prefix, what it was doing, ": ", then the driver's lines joined by single
 * spaces. */
void report(const Host *host, const char *prefix);

/* The same for a text kept from before. */
void reportText(const char *prefix, const char *text);

/* The first driver warning of a run, with the library's text of it, kept
 * for the end of the playback. */
typedef struct Warning {
    int32 status; /* 0: none came */
    char text[1024];
} Warning;

/* Keeps a positive status as the warning, unless one was kept before. */
void keepWarning(const Host *host, Warning *warning, int32 status);

/* One playback on the outputs, as the waits and the progress line see it. */
typedef struct Playback {
    const Host *host;
    aoquad_outputs *outputs;
    double rate;
    int64_t total;   /* scans it plays; -1 unknown */
    int64_t length;  /* of a loop's waveform, for the pass shown; 0 otherwise */
    int showProgress;
    double shownAt;  /* when the progress line was last drawn */
    Warning warning; /* from the open of the outputs on */
} Playback;

/* What the start of a playback is to say on stderr. */
typedef struct PlaySettings {
    const char *trigger; /* the terminal of --trigger; NULL: none */
    int rateGiven;       /* the rate is --rate's, not the file's */
} PlaySettings;

/* Once a playback has started (or is armed): a line on stderr when the
 * sample clock runs at a rate more than one part in a million off the one
 * asked for, and one while it waits for the trigger's edge. */
void sayStarted(const Playback *playback, const PlaySettings *settings);

/* keepWarning for the playback's calls. */
void noteWarning(Playback *playback, int32 status);

/* After a playback that succeeded: its warning, if one came, on stderr. */
void reportWarning(const Playback *playback);

/* 1 when stdout is a terminal, which then shows a progress line. */
int showsProgress(void);

/* Draws the progress line on a terminal at most every 0.1 s, or at once
 * when `now` is set. */
void showProgress(Playback *playback, int now);

/* Waits for the playback to end in short slices; a stop signal aborts it.
 * Returns its final status (AOQUAD_ERROR_ABORTED after a stop). */
int32 awaitPlayback(Playback *playback);

/* After a playback: its last progress line ended, and the exit status for
 * a stop signal (128 + its number, after saying so on stderr), or 0 when
 * none came. */
int finishPlayback(Playback *playback);

/* For a stop signal before anything played: says so on stderr and returns
 * the exit status. */
int stoppedEarly(void);

#endif
