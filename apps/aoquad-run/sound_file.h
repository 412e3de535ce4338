/* Reading a sound file into four channel arrays of volts. */
#ifndef AOQUAD_RUN_SOUND_FILE_H
#define AOQUAD_RUN_SOUND_FILE_H

#include <signal.h>
#include <stddef.h>
#include <stdint.h>

enum { kOutputs = 4 };

typedef struct Sound {
    double *channels[kOutputs]; /* frames samples each; missing ones all 0 */
    int64_t frames;
    int rate;
} Sound;

/* Reads `path` (any format libsndfile reads, 1 to 4 channels): float
 * samples as they are, integer samples divided by 2^(bits-1). Stops early
 * when *interrupted becomes non-zero. Returns 0, or -1 with one line of
 * reason in `error`; *sound owns its arrays either way (freeSound). */
int readSound(const char *path, Sound *sound, char *error, size_t size,
              const volatile sig_atomic_t *interrupted);

void freeSound(Sound *sound);

#endif
