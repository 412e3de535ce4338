/*
 * Prepares sample blocks for the outputs and words the messages about sounds that cannot be played
 * as they are. allocateBlock lays out the arrays, a reader fills the first ones, and applyRule
 * scales them in place and finds the first scan out of range; freeBlock undoes the layout. Because
 * the scaling is in place, applyRule may see each sample only once.
 */
#include "play_samples.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int64_t applyRule(const SampleRule *rule, const Block *block, int64_t at, int64_t n,
                  int64_t first, const SampleSpan *read, OutOfRange *bad)
{
    /* The span is from before the gain, so the gain goes into the test: -1 to 1 with gain 2 is
       judged as -2 to 2. */
    const int checked =
        read != NULL && spanInRange(read, rule->gain, rule->minVolts, rule->maxVolts);
    int64_t firstBad = n;
    for (int c = 0; c < block->filled; ++c) {
        double *v = block->channels[c] + at;
        if (rule->gain != 1.0)
            for (int64_t i = 0; i < n; ++i)
                v[i] *= rule->gain;
        if (checked)
            continue;
        /* A look at the extremes first: the search below goes value by value. */
        SampleSpan span;
        /* Only scans before the earliest bad one matter now. If channel 0 fails at scan 40,
           channel 1 is searched in 0 to 39, and a tie stays with the lower channel. */
        spanOfDoubles(v, firstBad, &span);
        if (spanInRange(&span, 1.0, rule->minVolts, rule->maxVolts))
            continue;
        /* Written so that NaN is out of range too. */
        for (int64_t i = 0; i < firstBad; ++i)
            if (!(v[i] >= rule->minVolts && v[i] <= rule->maxVolts)) {
                firstBad = i;
                bad->scan = first + i;
                bad->channel = c;
                bad->value = v[i];
                break;
            }
    }
    /* The outputs without a channel hold 0 V, which the range may exclude. */
    if (block->count > block->filled && firstBad > 0 &&
        !(0.0 >= rule->minVolts && 0.0 <= rule->maxVolts)) {
        /* With 2 channels, 4 outputs and a range of 1 to 5 V, the zeros fail from the first scan,
           and output 2 is named. */
        firstBad = 0;
        bad->scan = first;
        bad->channel = block->filled;
        bad->value = 0.0;
    }
    return firstBad;
}

int sayOutOfRange(const SoundInfo *info, const OutOfRange *bad, const SampleRule *rule,
                  double rate, const char *outcome)
{
    fprintf(stderr,
            "aoquad-run: %s: scan %lld (at %.6g s) on %s is %g V, outside the outputs' range "
            "%g to %g V; %s\n",
            info->name, (long long)bad->scan, (double)bad->scan / rate,
            rule->labels[bad->channel], bad->value, rule->minVolts, rule->maxVolts, outcome);
    return 1;
}

int sayTooShort(const SoundInfo *info, int64_t scans)
{
    fprintf(stderr, "aoquad-run: %s: holds %lld scan%s; a playback needs at least 2 scans\n",
            info->name, (long long)scans, scans == 1 ? "" : "s");
    return 1;
}

void sayTruncated(const SoundInfo *info, int64_t scans)
{
    fprintf(stderr,
            "aoquad-run: %s: truncated: it ends after %lld of the %lld scans its header "
            "declares\n",
            info->name, (long long)scans, (long long)info->frames);
}

int allocateBlock(Block *block, int64_t scans, int filled, int count)
{
    memset(block, 0, sizeof *block);
    if (scans < 1 || (uint64_t)scans > SIZE_MAX / sizeof(double) || filled < 1 ||
        count < filled || count > kMaxChannels)
        return -1;
    block->filled = filled;
    block->count = count;
    /* With filled 2 and count 4, arrays 0 to 2 are allocated and output 3 shares array 2; with
       filled equal to count there are no zeros. */
    for (int c = 0; c <= filled && c < count; ++c) {
        /* The last one, past the sound's channels, is the zeros. */
        block->channels[c] = c < filled ? malloc((size_t)scans * sizeof(double))
                                        : calloc((size_t)scans, sizeof(double));
        if (block->channels[c] == NULL) {
            freeBlock(block);
            return -1;
        }
    }
    for (int c = filled + 1; c < count; ++c)
        block->channels[c] = block->channels[filled];
    block->scans = scans;
    return 0;
}

void freeBlock(Block *block)
{
    /* The same bounds as in allocateBlock, so the shared zeros are freed once. A block of all zero
       bytes frees nothing, which makes a second call harmless. */
    for (int c = 0; c <= block->filled && c < block->count; ++c)
        free(block->channels[c]);
    memset(block, 0, sizeof *block);
}
