#include "play_stream.h"

#include "play_signals.h"
#include "sound_survey.h"

/* The driver's status when the generation ran dry before the host wrote
 * the next scans: DAQMX_STATUS_RAN_DRY. */
#include "daqmx_status.h"

#include <stdio.h>

/* The first value out of range among `scans` scans from scan `first` on,
 * read again into the block: 1 and *bad when one is. */
static int findFrom(SoundFile *sound, const SampleRule *rule, Block *block, int64_t first,
                    int64_t scans, OutOfRange *bad)
{
    char error[1024];
    if (seekSound(sound, first, error, sizeof error) != 0)
        return 0;
    for (int64_t at = 0; at < scans;) {
        const int64_t want = scans - at < block->scans ? scans - at : block->scans;
        const int64_t n = readSound(sound, block->channels, want, NULL, error, sizeof error);
        if (n <= 0)
            return 0;
        if (applyRule(rule, block, 0, n, first + at, NULL, bad) < n)
            return 1;
        at += n;
    }
    return 0;
}

/* Whether the outputs without a channel, which hold 0 V from the first
 * scan on, are outside the range. */
static int zerosOutside(const SampleRule *rule, const Block *block)
{
    return block->count > block->filled && !(0.0 >= rule->minVolts && 0.0 <= rule->maxVolts);
}

/* Reads the sound block by block, each value checked: its length once all
 * are in range, else the exit status after saying why. */
static int checkInOrder(SoundFile *sound, const SoundInfo *info, const SampleRule *rule,
                        Block *block, double rate, int64_t least, int64_t *scans)
{
    char error[1024];
    int64_t at = 0;
    for (;;) {
        SampleSpan span;
        const int64_t n = readSound(sound, block->channels, block->scans, &span, error,
                                    sizeof error);
        if (n < 0 && at < least) {
            fprintf(stderr, "aoquad-run: %s\n", error);
            return 1;
        }
        if (n < 0)
            break; /* what came before it plays, and the error is reported then */
        if (stopSignal)
            return stoppedEarly();
        OutOfRange bad;
        if (applyRule(rule, block, 0, n, at, &span, &bad) < n)
            return sayOutOfRange(info, &bad, rule, rate, "nothing was played");
        at += n;
        if (n < block->scans)
            break;
    }
    *scans = at;
    return 0;
}

int checkWholeSound(SoundFile *sound, const SoundInfo *info, const SampleRule *rule,
                    Block *block, double rate, int64_t least, int64_t *scans)
{
    char error[1024];
    int64_t at = 0;
    /* A WAV file is surveyed on several threads; the outputs' zeros, which
     * the range may exclude, and other sounds in order. */
    Survey survey;
    int surveyed = !zerosOutside(rule, block) &&
                   surveyWholeFile(sound, rule->gain, rule->minVolts, rule->maxVolts,
                                   &survey) == 0;
    if (stopSignal)
        return stoppedEarly();
    if (surveyed && survey.badFirst >= 0) {
        OutOfRange bad;
        if (findFrom(sound, rule, block, survey.badFirst, survey.badScans, &bad))
            return sayOutOfRange(info, &bad, rule, rate, "nothing was played");
        /* Changed since: read it again in order. */
        surveyed = 0;
        if (rewindSound(sound, error, sizeof error) != 0) {
            fprintf(stderr, "aoquad-run: %s\n", error);
            return 1;
        }
    }
    if (surveyed)
        at = survey.scans;
    else {
        const int result = checkInOrder(sound, info, rule, block, rate, least, &at);
        if (result != 0)
            return result;
    }
    if (at < least && least > 1)
        return sayTooShort(info, at);
    if (at < least) {
        fprintf(stderr, "aoquad-run: %s: holds no scans\n", info->name);
        return 1;
    }
    *scans = at;
    if (rewindSound(sound, error, sizeof error) != 0) {
        fprintf(stderr, "aoquad-run: %s\n", error);
        return 1;
    }
    return 0;
}

/* The library's error, with what it means when the input was too slow. */
static int failed(const Host *host, int32 status)
{
    report(host, status == DAQMX_STATUS_RAN_DRY ? "the input did not keep up with the playback: " : "");
    return 1;
}

/* Hands n scans of the block to the stream, in waits short enough to see
 * a stop signal. Returns the status of the last write (0 when stopped). */
static int32 writeScans(Playback *playback, const Block *block, int64_t n)
{
    const Host *host = playback->host;
    const float64 *from[kMaxChannels];
    int64_t done = 0;
    while (done < n && !stopSignal) {
        int32 written = 0;
        for (int c = 0; c < block->count; ++c)
            from[c] = block->channels[c] + done;
        const int32 status = host->streamWriteN(playback->outputs, from, block->count,
                                                (int32)(n - done), kPollSeconds, &written);
        showProgress(playback, 0);
        if (status == AOQUAD_ERROR_TIMED_OUT) {
            done += written;
            continue;
        }
        if (status < 0)
            return status;
        noteWarning(playback, status);
        done = n;
    }
    return 0;
}

/* While the pipe is silent: the progress line goes on, and the wait ends
 * once the generation has (it ran dry). */
static int generationEnded(void *context)
{
    Playback *playback = context;
    showProgress(playback, 0);
    return playback->host->wait(playback->outputs, 0.0) != AOQUAD_ERROR_TIMED_OUT;
}

int streamSound(const Host *host, aoquad_outputs *outputs, const Warning *opened,
                const PlaySettings *settings, SoundFile *sound, const SoundInfo *info,
                const SampleRule *rule, Block *block, double rate, int64_t total)
{
    char error[1024];
    double *const *channels = block->channels;
    SampleSpan span;
    int64_t n = readSound(sound, channels, block->scans, &span, error, sizeof error);
    if (n < 0) {
        fprintf(stderr, "aoquad-run: %s\n", error);
        return 1;
    }
    if (stopSignal)
        return stoppedEarly();
    if (n < 2 && n < block->scans)
        return sayTooShort(info, n);
    Playback playback = {host, outputs, rate, total, 0, showsProgress(), 0.0, *opened};
    int32 status = host->streamBegin(outputs, rate, 0);
    if (status < 0)
        return failed(host, status);
    noteWarning(&playback, status);
    sayStarted(&playback, settings);
    watchSilence(sound, generationEnded, &playback);
    int64_t at = 0;
    int readFailed = 0, badFound = 0;
    OutOfRange bad;
    for (;;) {
        const int64_t good = applyRule(rule, block, 0, n, at, &span, &bad);
        status = writeScans(&playback, block, good);
        if (status < 0 || stopSignal)
            break;
        at += good;
        if (good < n) {
            badFound = 1;
            break;
        }
        if (n < block->scans)
            break; /* the end of the sound */
        n = readSound(sound, channels, block->scans, &span, error, sizeof error);
        if (n < 0) {
            readFailed = 1;
            break;
        }
        if (stopSignal)
            break;
        if (soundGaveUp(sound)) {
            status = host->wait(outputs, 0.0);
            break;
        }
    }
    if (status < 0) {
        finishPlayback(&playback);
        failed(host, status);
        host->abort(outputs);
        return 1;
    }
    if (!stopSignal && (status = host->streamEnd(outputs)) < 0) {
        finishPlayback(&playback);
        /* A stream that failed since the last write has ended: its wait says why. */
        if (status == AOQUAD_ERROR_NO_STREAM)
            status = host->wait(outputs, 0.0);
        return failed(host, status);
    }
    noteWarning(&playback, status); /* the end may start a short sound's generation */
    status = awaitPlayback(&playback);
    const int stopped = finishPlayback(&playback);
    if (stopped != 0)
        return stopped;
    if (status < 0)
        return failed(host, status);
    if (readFailed) {
        fprintf(stderr, "aoquad-run: %s\n", error);
        return 1;
    }
    if (badFound)
        return sayOutOfRange(info, &bad, rule, rate, "the playback ended at the scan before it");
    if (soundTruncated(sound)) {
        sayTruncated(info, at);
        return 1;
    }
    reportWarning(&playback);
    return 0;
}
