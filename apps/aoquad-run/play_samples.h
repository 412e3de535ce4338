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
} SampleRule;

typedef struct OutOfRange {
    int64_t scan; /* from the sound's first scan */
    int channel;
    double value;
} OutOfRange;

/* Scales the n scans of out[0..3] and looks for a value outside the range.
 * Returns the index in the block of the first such scan (*bad says which),
 * or n when all are in range. `first` is the block's first scan in the
 * sound. */
int64_t applyRule(const SampleRule *rule, double *const *out, int64_t n, int64_t first,
                  OutOfRange *bad);

/* One line on stderr: "aoquad-run: NAME: scan S (at T s) on aoC is V V,
 * outside the outputs' range MIN to MAX V; OUTCOME". Returns 1. */
int sayOutOfRange(const SoundInfo *info, const OutOfRange *bad, const SampleRule *rule,
                  double rate, const char *outcome);

/* A sound of fewer than 2 scans, which no playback takes. Returns 1. */
int sayTooShort(const SoundInfo *info, int64_t scans);

/* A sound that ended after `scans` scans, before its header's length. */
void sayTruncated(const SoundInfo *info, int64_t scans);

/* Four channel arrays of `scans` scans each, as readSound fills them. */
typedef struct Block {
    double *channels[4];
    int64_t scans;
} Block;

/* 0, or -1 when memory is short (*block is then empty). */
int allocateBlock(Block *block, int64_t scans);
void freeBlock(Block *block);

#endif
