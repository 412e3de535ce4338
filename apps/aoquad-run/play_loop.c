/*
 * Loads a whole sound into memory and has the library play it over and over. loadWaveform comes
 * first: it grows the channel arrays as it reads, then trims the length, adds the zero outputs and
 * applies gain and range check once, in place, so every pass plays the same finished samples.
 * loopWaveform then hands those arrays to the host and waits for the end. Both return an exit
 * status; loadWaveform frees nothing when it fails, so what it allocated stays in waveform->block
 * for freeBlock.
 */
#include "play_loop.h"

#include "play_options.h"
#include "play_signals.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Scans read at a time while the length is unknown. */
enum { kGrowthScans = 65536 };

static int tooLong(const SoundInfo *info)
{
    fprintf(stderr,
            "aoquad-run: %s: longer than the %d scans (%d MiB) that --loop and --repeat hold; "
            "play it without them\n",
            info->name, kLoopScansMax,
            kLoopMiB);
    return 1;
}

/* Makes room for `scans` scans of the sound's channels; 0, or -1 when
 * memory is short. */
static int reserve(Block *block, int64_t scans)
{
    if (scans <= block->scans)
        return 0;
    for (int c = 0; c < block->filled; ++c) {
        double *grown = realloc(block->channels[c], (size_t)scans * sizeof(double));
        if (grown == NULL)
            return -1;
        block->channels[c] = grown;
    }
    /* Raised only once every array has grown: after a failure halfway, the count is still one that
       all arrays can hold. */
    block->scans = scans;
    return 0;
}

/* The zeros of the outputs without a channel, once the length is known. */
static int addZeros(Block *block, int count)
{
    block->count = count;
    if (count == block->filled)
        return 0;
    block->channels[block->filled] = calloc((size_t)block->scans, sizeof(double));
    if (block->channels[block->filled] == NULL)
        return -1;
    for (int c = block->filled + 1; c < count; ++c)
        block->channels[c] = block->channels[block->filled];
    return 0;
}

int loadWaveform(SoundFile *sound, const SoundInfo *info, const SampleRule *rule, double rate,
                 int count, Waveform *waveform)
{
    memset(waveform, 0, sizeof *waveform);
    Block *block = &waveform->block;
    block->filled = info->channels;
    /* Equal to filled until addZeros runs, so that freeBlock looks for no array of zeros before
       there is one. */
    block->count = info->channels;
    if (info->frames > kLoopScansMax)
        return tooLong(info);
    /* One scan beyond the limit tells a file that is too long. */
    int64_t at = 0;
    for (;;) {
        /* For a declared length, one scan more is asked for: with 1000 frames the first read wants
           1001, gets 1000 and ends the loop. Otherwise 64 reads of 65536 reach the limit of
           4194304, and the next wants the single scan that would exceed it. */
        const int64_t room = info->frames >= 0 && at < info->frames ? info->frames - at + 1
                                                                   : kGrowthScans;
        int64_t want = at + room < kLoopScansMax + 1 ? room : kLoopScansMax + 1 - at;
        if (want < 1)
            want = 1;
        if (reserve(block, at + want) != 0) {
            fprintf(stderr, "aoquad-run: %s: not enough memory for its samples\n", info->name);
            return 1;
        }
        double *into[kMaxChannels];
        for (int c = 0; c < block->filled; ++c)
            into[c] = block->channels[c] + at;
        char error[1024];
        const int64_t n = readSound(sound, into, want, NULL, error, sizeof error);
        if (n < 0) {
            fprintf(stderr, "aoquad-run: %s\n", error);
            return 1;
        }
        /* Looked at before n is compared with want, so that a stop is not taken for the end of the
           sound. */
        if (stopSignal)
            return stoppedEarly();
        at += n;
        if (at > kLoopScansMax)
            return tooLong(info);
        if (n < want)
            break;
    }
    if (at < 2) {
        return sayTooShort(info, at);
    }
    /* From here on scans is the length, no longer the room; addZeros sizes its array by it. */
    block->scans = at;
    if (addZeros(block, count) != 0) {
        fprintf(stderr, "aoquad-run: %s: not enough memory for its samples\n", info->name);
        return 1;
    }
    OutOfRange bad;
    if (applyRule(rule, block, 0, at, 0, NULL, &bad) < at)
        return sayOutOfRange(info, &bad, rule, rate, "nothing was played");
    waveform->truncated = soundTruncated(sound);
    return 0;
}

int loopWaveform(const Host *host, aoquad_outputs *outputs, const Warning *opened,
                 const PlaySettings *settings, const SoundInfo *info, const Waveform *waveform,
                 double rate, int64_t repeats)
{
    const Block *block = &waveform->block;
    const int64_t scans = block->scans;
    Playback playback = {host, outputs, rate, -1, scans, showsProgress(), 0.0, *opened};
    /* The division keeps the product from overflowing: 3 repeats of 48000 scans give a total of
       144000, while an endless or uncountable run keeps -1. */
    if (repeats > 0 && repeats <= INT64_MAX / scans)
        playback.total = repeats * scans;
    const int32 begun = host->loopN(outputs, (const float64 *const *)block->channels, block->count,
                                    scans, rate, repeats);
    if (begun < 0) {
        report(host, "");
        return 1;
    }
    noteWarning(&playback, begun);
    sayStarted(&playback, settings);
    const int32 status = awaitPlayback(&playback);
    const int stopped = finishPlayback(&playback);
    if (waveform->truncated)
        sayTruncated(info, scans);
    /* A stop decides the exit status before a playback error does, and an error before truncation;
       a truncated sound gives 1 even when all repeats were played. */
    if (stopped != 0)
        return stopped;
    if (status < 0) {
        report(host, "");
        return 1;
    }
    if (waveform->truncated)
        return 1;
    reportWarning(&playback);
    return 0;
}
