/* The samples of a block as they go to the outputs: scaled by --gain and
 * checked against the outputs' range, so that a value the driver would
 * refuse is named by its scan. */
#ifndef AOQUAD_RUN_PLAY_SAMPLES_H
#define AOQUAD_RUN_PLAY_SAMPLES_H

#include "sound_file.h"

#include <stddef.h>
#include <stdint.h>

typedef struct SampleRule {
    double gain;
    double minVolts, maxVolts;
    /* How the messages name each output (labels[c] for output c). */
    const char *const *labels;
} SampleRule;

typedef struct OutOfRange {
    int64_t scan; /* from the sound's first scan */
    int channel;  /* the output */
    double value;
} OutOfRange;

/* The channel arrays of `scans` scans each for the outputs: one array per
 * channel of the sound (`filled`, as readSound fills them), and for the
 * outputs the sound has no channel for, one array of zeros that they all
 * point to. */
typedef struct Block {
    double *channels[kMaxChannels];
    int filled; /* channels read from the sound */
    int count;  /* all the outputs: channels[filled..count-1] are the zeros */
    int64_t scans;
} Block;

/* Scales the n scans of the sound's channels in the block (from scan
 * `at`) and looks for a value of any output outside the range (the zeros
 * too). Returns the index of the first such scan (*bad says which), or n
 * when all are in range. `first` is scan `at`'s number in the sound.
 * `read` (may be NULL) is the span of those values as readSound gave it,
 * before the gain: when it lies in range, no value is looked at again. */
int64_t applyRule(const SampleRule *rule, const Block *block, int64_t at, int64_t n,
                  int64_t first, const SampleSpan *read, OutOfRange *bad);

/* One line on stderr: "aoquad-run: NAME: scan S (at T s) on OUTPUT is V V,
 * outside the outputs' range MIN to MAX V; OUTCOME". Returns 1. */
int sayOutOfRange(const SoundInfo *info, const OutOfRange *bad, const SampleRule *rule,
                  double rate, const char *outcome);

/* A sound of fewer than 2 scans, which no playback takes. Returns 1. */
int sayTooShort(const SoundInfo *info, int64_t scans);

/* A sound that ended after `scans` scans, before its header's length. */
void sayTruncated(const SoundInfo *info, int64_t scans);

/* 0, or -1 when memory is short (*block is then empty). */
int allocateBlock(Block *block, int64_t scans, int filled, int count);
void freeBlock(Block *block);

#endif
