/* The command line of `aoquad-run play`. */
#ifndef AOQUAD_RUN_PLAY_OPTIONS_H
#define AOQUAD_RUN_PLAY_OPTIONS_H

#include <stdint.h>
#include <stdio.h>

typedef struct PlayOptions {
    const char *file;
    const char *device; /* NULL: the build's chassis */
    double rate;        /* when rateGiven; else the file's own */
    int rateGiven;
    double minVolts, maxVolts;
    int32_t block;      /* 0: the library chooses */
    int help;
} PlayOptions;

/* Fills *options from the arguments after "play"; returns 0, or 2 after
 * printing what is malformed on stderr. */
int parsePlayOptions(int argc, char **argv, PlayOptions *options);

void printPlayUsage(FILE *to);

#endif
