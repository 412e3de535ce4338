/* The command line of `aoquad-run play`. */
#ifndef AOQUAD_RUN_PLAY_OPTIONS_H
#define AOQUAD_RUN_PLAY_OPTIONS_H

#include <stdint.h>
#include <stdio.h>

/* The longest file --loop and --repeat hold: the longest waveform the
 * driver repeats by itself, 128 MiB of four channels of doubles. */
enum { kLoopScansMax = 4194304, kLoopMiB = kLoopScansMax / (1024 * 1024 / (4 * 8)) };

typedef struct PlayOptions {
    const char *file;     /* the first of files */
    const char **files;   /* fileCount sound files, played back to back */
    int fileCount;
    const char *device;   /* NULL: the build's chassis */
    const char *channels; /* NULL: ao0:3 of the device's module in slot 1 */
    const char *trigger;  /* NULL: no start trigger */
    int zeroAfter;        /* the outputs at 0 V once the playback has ended */
    double rate;        /* when rateGiven; else the file's own */
    int rateGiven;
    double minVolts, maxVolts;
    int32_t block;      /* scans read and written at a time; 0: about 0.1 s */
    double gain;        /* every sample is multiplied by it */
    int loop;           /* until stopped */
    int64_t repeats;    /* 0: once, as it streams */
    double gap;         /* seconds of 0 V between two files */
    const char *onsets; /* where the files' onsets are written (CSV); NULL: nowhere */
    int help;
} PlayOptions;

/* Fills *options from the arguments after "play"; returns 0, or 2 after
 * printing what is malformed on stderr (1 when memory is short). Free it
 * with freePlayOptions either way. */
int parsePlayOptions(int argc, char **argv, PlayOptions *options);
void freePlayOptions(PlayOptions *options);

void printPlayUsage(FILE *to);

/* The scans read and written at a time unless --block says: about 0.1 s at
 * `rate`. */
int64_t playBlockScans(const PlayOptions *options, double rate);

#endif
