/* Reading a sound block by block as volts, from a file or a pipe. */
#ifndef AOQUAD_RUN_SOUND_FILE_H
#define AOQUAD_RUN_SOUND_FILE_H

#include "sample_span.h"
#include "sound_file_wav.h"
#include "sound_input.h"

#include <signal.h>
#include <stddef.h>
#include <stdint.h>

/* The most channels a sound may have: the most outputs one list has. */
enum { kMaxChannels = 256 };

typedef struct SoundFile SoundFile;

typedef struct SoundInfo {
    int channels; /* 1 to kMaxChannels */
    int rate;
    int64_t frames;    /* what its header declares; -1: until the end of the stream */
    int rereadable;    /* a regular file, which rewindSound reads again */
    const char *name;  /* for messages */
} SoundInfo;

/* Opens `path` ("-": standard input). A regular file may be any format
 * libsndfile reads; a pipe carries a WAV of integer or float samples,
 * whose lengths may be unknown. Waiting on a pipe ends once *stop is
 * non-zero. Returns the sound, or NULL with one line of reason in `error`. */
SoundFile *openSound(const char *path, const volatile sig_atomic_t *stop, SoundInfo *info,
                     char *error, size_t size);

/* Reads up to n scans into out[0..channels-1], one array per channel of
 * the sound: fewer only at its end, once *stop is non-zero or once it gave
 * up. *span (span may be NULL) receives the span of their volts, all
 * channels together, taken from the samples as they come. Returns the
 * count, or -1 with the reason in `error`. */
int64_t readSound(SoundFile *sound, double *const *out, int64_t n, SampleSpan *span,
                  char *error, size_t size);

/* While a read waits on a pipe that sends nothing, giveUp(context) is
 * asked every 50 ms; once it returns non-zero, reads return what they have
 * and soundGaveUp says so. */
void watchSilence(SoundFile *sound, int (*giveUp)(void *context), void *context);
int soundGaveUp(const SoundFile *sound);

/* Where the samples of a regular file that our own WAV reader decodes
 * lie: its input, its layout, the offset of its first scan and its scans
 * (those the file holds of the data chunk's). 0 for another sound. */
typedef struct SoundRegion {
    const SoundInput *input;
    const WavLayout *layout;
    int64_t offset;
    int64_t scans;
} SoundRegion;
int soundRegion(const SoundFile *sound, SoundRegion *region);

/* Moves a sound of soundRegion's to scan `scan`, from which readSound
 * goes on. */
int seekSound(SoundFile *sound, int64_t scan, char *error, size_t size);

/* Reads a regular file again from its first scan. */
int rewindSound(SoundFile *sound, char *error, size_t size);

/* Once readSound has reached the end: non-zero when the sound ended before
 * the length its header declares. */
int soundTruncated(const SoundFile *sound);

void closeSound(SoundFile *sound);

#endif
