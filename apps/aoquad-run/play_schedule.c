#include "play_schedule.h"

#include "play_outputs.h"
#include "play_samples.h"
#include "play_signals.h"
#include "play_stream.h"

/* DAQMX_STATUS_RAN_DRY: the reading did not keep up with the playback. */
#include "daqmx_status.h"

#include <errno.h>
#include <math.h> /* NAN and isnan, which need no libm */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The schedule's functions, found by name: only this mode needs them. */
typedef struct ScheduleApi {
    int32(AOQUAD_CALL *begin)(aoquad_outputs *, float64, int32);
    int32(AOQUAD_CALL *add)(aoquad_outputs *, const float64 *const *, int32, int64, int64,
                            int64 *);
    int32(AOQUAD_CALL *start)(aoquad_outputs *);
    int32(AOQUAD_CALL *end)(aoquad_outputs *);
    int32(AOQUAD_CALL *status)(aoquad_outputs *, int64 *, int64 *);
    int32(AOQUAD_CALL *segment)(aoquad_outputs *, int64, int64 *, int64 *, float64 *);
} ScheduleApi;

static int resolveOne(void *slot, size_t size, const char *name, FunctionFinder find)
{
    void *address = find(name);
    if (address == NULL) {
        fprintf(stderr, "aoquad-run: the library has no %s: it is older than aoquad-run\n", name);
        return 0;
    }
    memcpy(slot, &address, size < sizeof address ? size : sizeof address);
    return 1;
}

#define RESOLVE(field, name) resolveOne(&api->field, sizeof api->field, name, find)

static int resolveSchedule(ScheduleApi *api, FunctionFinder find)
{
    return RESOLVE(begin, "aoquad_outputs_schedule_begin") &&
           RESOLVE(add, "aoquad_outputs_schedule_add") &&
           RESOLVE(start, "aoquad_outputs_schedule_start") &&
           RESOLVE(end, "aoquad_outputs_schedule_end") &&
           RESOLVE(status, "aoquad_outputs_schedule_status") &&
           RESOLVE(segment, "aoquad_outputs_segment");
}

/* One file of the run: its segments' numbers, once added (-1 before). */
typedef struct FileSegments {
    int64 first, last;
} FileSegments;

/* A block of the pool, and the segment that reads it (-1: free). */
typedef struct PoolBlock {
    Block block;
    int64 segment;
} PoolBlock;

/* Everything one run plays and keeps. */
typedef struct Run {
    const Host *host;
    const ScheduleApi *api;
    const PlayOptions *options;
    const OutputList *outputs;
    SampleRule rule;
    SoundInfo first; /* the first file's: every other one must match it */
    double rate;
    int64_t blockScans;
    PoolBlock *pool;
    int poolSize;
    FileSegments *files;
    int64 added;    /* segments added */
    FILE *onsets;   /* --onsets' file, open from before the first scan */
    int started;
    Playback playback;
} Run;

/* --gap's scans of 0 V between two files: round(SECONDS x rate). */
static int64_t gapScans(const Run *run)
{
    return (int64_t)(run->options->gap * run->rate + 0.5);
}

/* A gap of more scans than a double counts exactly (2^53: millennia at any
 * rate) is refused, before its count could overflow. */
static int checkGap(const Run *run)
{
    if (run->options->gap * run->rate + 0.5 < 9007199254740992.0)
        return 0;
    fprintf(stderr,
            "aoquad-run: --gap %g s at %g scans/s is more scans than a run can count; "
            "nothing was played\n",
            run->options->gap, run->rate);
    return 1;
}

/* --onsets' file is opened before anything plays, so that a path that
 * cannot be written is said before the run rather than after it. */
static int openOnsets(Run *run)
{
    if (run->options->onsets == NULL)
        return 0;
    run->onsets = fopen(run->options->onsets, "w");
    if (run->onsets != NULL)
        return 0;
    fprintf(stderr, "aoquad-run: %s: cannot be written (%s); nothing was played\n",
            run->options->onsets, strerror(errno));
    return 1;
}

/* The files' headers: all of one rate and channel count, as the first. */
static int checkHeaders(Run *run)
{
    const PlayOptions *options = run->options;
    char error[1024];
    for (int f = 0; f < options->fileCount; ++f) {
        SoundInfo info;
        SoundFile *sound = openSound(options->files[f], &stopSignal, &info, error, sizeof error);
        if (sound == NULL) {
            if (stopSignal)
                return stoppedEarly();
            fprintf(stderr, "aoquad-run: %s\n", error);
            return 1;
        }
        if (f == 0) {
            run->first = info;
            run->first.name = options->files[0];
        }
        const int same = info.channels == run->first.channels && info.rate == run->first.rate;
        closeSound(sound);
        if (!same) {
            fprintf(stderr,
                    "aoquad-run: %s: %d channels at %d scans/s, but %s has %d at %d: the files "
                    "of one run have one rate and channel count; nothing was played\n",
                    options->files[f], info.channels, info.rate, options->files[0],
                    run->first.channels, run->first.rate);
            return 1;
        }
    }
    return 0;
}

/* Each file read whole once, so that nothing plays when a value is out of
 * range or a file too short; *total: the scans of the run. */
static int checkSamples(Run *run, Block *block, int64_t *total)
{
    const PlayOptions *options = run->options;
    const int64_t gap = gapScans(run);
    char error[1024];
    *total = 0;
    for (int f = 0; f < options->fileCount; ++f) {
        SoundInfo info;
        SoundFile *sound = openSound(options->files[f], &stopSignal, &info, error, sizeof error);
        if (sound == NULL) {
            fprintf(stderr, "aoquad-run: %s\n", error);
            return 1;
        }
        int64_t scans = 0;
        const int result = checkWholeSound(sound, &info, &run->rule, block, run->rate, 1, &scans);
        closeSound(sound);
        if (result != 0)
            return result;
        *total += scans + (f > 0 ? gap : 0);
    }
    return 0;
}

/* The library's error, with what it means when the reading was too slow. */
static int failed(const Run *run, int32 status)
{
    report(run->host, status == DAQMX_STATUS_RAN_DRY
                          ? "the files were not read fast enough for the playback: "
                          : "");
    return 1;
}

/* The blocks whose segments the library has released are free again. */
static int32 lookAtReleased(Run *run)
{
    int64 playing = -1, released = 0;
    const int32 status = run->api->status(run->outputs->handle, &playing, &released);
    if (status < 0)
        return status;
    for (int b = 0; b < run->poolSize; ++b)
        if (run->pool[b].segment >= 0 && run->pool[b].segment < released)
            run->pool[b].segment = -1;
    return 0;
}

static PoolBlock *findFreeBlock(Run *run)
{
    for (int b = 0; b < run->poolSize; ++b)
        if (run->pool[b].segment < 0)
            return &run->pool[b];
    return NULL;
}

static int32 startOnce(Run *run)
{
    if (run->started)
        return 0;
    const int32 status = run->api->start(run->outputs->handle);
    if (status >= 0) {
        run->started = 1;
        noteWarning(&run->playback, status);
        sayStarted(&run->playback, &(PlaySettings){run->options->trigger,
                                                   run->options->rateGiven});
    }
    return status;
}

/* A free block of the pool: once the pool is all in the schedule, the
 * schedule is started, and the library's releases are waited for, in
 * pauses from 1 ms that double up to kPollSeconds while none comes (the
 * simulated chassis at time scale 0 releases as fast as it is fed). NULL
 * once the playback has ended or a stop signal came (*status says why). */
static PoolBlock *nextBlock(Run *run, int32 *status)
{
    double pause = 0.001;
    for (;;) {
        PoolBlock *block = findFreeBlock(run);
        if (block != NULL)
            return block;
        if ((*status = startOnce(run)) < 0 || (*status = lookAtReleased(run)) < 0)
            return NULL;
        if ((block = findFreeBlock(run)) != NULL)
            return block;
        if (stopSignal)
            return NULL;
        /* The wait is the pause, and says when the playback has ended. */
        const int32 ended = run->host->wait(run->outputs->handle, pause);
        pause = pause * 2 < kPollSeconds ? pause * 2 : kPollSeconds;
        showProgress(&run->playback, 0);
        if (ended != AOQUAD_ERROR_TIMED_OUT) {
            *status = ended < 0 ? ended : AOQUAD_ERROR_NO_STREAM;
            return NULL;
        }
    }
}

static int32 addSegment(Run *run, const float64 *const *channels, int64 scans, int64 repeats,
                        int64 *segment)
{
    const int32 status = run->api->add(run->outputs->handle, channels, run->outputs->count, scans,
                                       repeats, segment);
    if (status >= 0) {
        noteWarning(&run->playback, status);
        ++run->added;
    }
    return status;
}

/* Reads file f block by block into segments. Returns the status of the
 * library's last call (0 once all of it was added), with *reason set when
 * the file itself failed (a read, a value out of range). */
static int32 addFile(Run *run, int f, int *reason, OutOfRange *bad)
{
    char error[1024];
    SoundInfo info;
    SoundFile *sound = openSound(run->options->files[f], &stopSignal, &info, error, sizeof error);
    if (sound == NULL) {
        fprintf(stderr, "aoquad-run: %s\n", error);
        *reason = 1;
        return 0;
    }
    int32 status = 0;
    int64_t at = 0;
    while (!stopSignal) {
        PoolBlock *pooled = nextBlock(run, &status);
        if (pooled == NULL)
            break;
        Block *block = &pooled->block;
        SampleSpan span;
        const int64_t n =
            readSound(sound, block->channels, block->scans, &span, error, sizeof error);
        if (n < 0) {
            fprintf(stderr, "aoquad-run: %s\n", error);
            *reason = 1;
            break;
        }
        const int64_t good = n > 0 ? applyRule(&run->rule, block, 0, n, at, &span, bad) : 0;
        if (good > 0) {
            int64 segment = -1;
            status = addSegment(run, (const float64 *const *)block->channels, good, 1, &segment);
            if (status < 0)
                break;
            pooled->segment = segment;
            if (run->files[f].first < 0)
                run->files[f].first = segment;
            run->files[f].last = segment;
        }
        at += good;
        if (good < n) {
            sayOutOfRange(&info, bad, &run->rule, run->rate,
                          "the playback ended at the scan before it");
            *reason = 1;
            break;
        }
        if (n < block->scans)
            break; /* its end */
    }
    closeSound(sound);
    return status;
}

/* One field of the onsets file: a name with a comma, a quote or a line
 * break in quotes, its quotes doubled. */
static void writeName(FILE *to, const char *name)
{
    if (strpbrk(name, ",\"\r\n") == NULL) {
        fputs(name, to);
        return;
    }
    fputc('"', to);
    for (const char *c = name; *c != '\0'; ++c) {
        if (*c == '"')
            fputc('"', to);
        fputc(*c, to);
    }
    fputc('"', to);
}

/* The onsets file: where and when each file's first block began, and its
 * scans played. Returns 0, or 1 after saying why. */
static int writeOnsets(Run *run)
{
    FILE *to = run->onsets;
    run->onsets = NULL;
    fputs("file,onset_scan,onset_seconds,scans_played\n", to);
    for (int f = 0; f < run->options->fileCount; ++f) {
        const FileSegments *file = &run->files[f];
        int64 onset = -1, played = 0;
        float64 seconds = NAN;
        for (int64 s = file->first; s >= 0 && s <= file->last; ++s) {
            int64 at = -1, scans = 0;
            float64 when = NAN;
            if (run->api->segment(run->outputs->handle, s, &at, &scans, &when) < 0)
                break;
            if (s == file->first) {
                onset = at;
                seconds = when;
            }
            played += scans;
        }
        writeName(to, run->options->files[f]);
        if (isnan(seconds))
            fprintf(to, ",%lld,nan,%lld\n", (long long)onset, (long long)played);
        else
            fprintf(to, ",%lld,%.9f,%lld\n", (long long)onset, seconds, (long long)played);
    }
    if (fclose(to) != 0) {
        fprintf(stderr, "aoquad-run: %s: cannot be written\n", run->options->onsets);
        return 1;
    }
    return 0;
}

/* Adds every file, with the gaps, starts the schedule and waits for it.
 * Returns the exit status. */
static int playSchedule(Run *run)
{
    const Host *host = run->host;
    aoquad_outputs *outputs = run->outputs->handle;
    static const float64 zero[1] = {0.0};
    const float64 *silence[kMaxChannels];
    for (int c = 0; c < run->outputs->count; ++c)
        silence[c] = zero;
    const int64 gap = gapScans(run);
    int32 status = run->api->begin(outputs, run->rate, 0);
    if (status < 0)
        return failed(run, status);
    noteWarning(&run->playback, status);
    int reason = 0;
    OutOfRange bad;
    for (int f = 0; f < run->options->fileCount && status >= 0 && !reason && !stopSignal; ++f) {
        if (f > 0 && gap > 0) {
            int64 segment = -1;
            status = addSegment(run, silence, 1, gap, &segment);
        }
        if (status >= 0)
            status = addFile(run, f, &reason, &bad);
    }
    if (status >= 0 && !stopSignal && run->added >= 1)
        status = startOnce(run);
    if (status >= 0 && !stopSignal)
        status = run->api->end(outputs);
    if (status == AOQUAD_ERROR_NO_STREAM)
        status = host->wait(outputs, 0.0); /* it ended meanwhile: its wait says why */
    int result = 0;
    if (status < 0) {
        failed(run, status);
        host->abort(outputs);
        result = 1;
    }
    const int32 final = awaitPlayback(&run->playback);
    const int stopped = finishPlayback(&run->playback);
    if (run->onsets != NULL && writeOnsets(run) != 0 && result == 0)
        result = 1;
    if (stopped != 0)
        return stopped;
    if (result != 0)
        return result;
    if (final < 0)
        return failed(run, final);
    if (reason)
        return 1;
    reportWarning(&run->playback);
    return 0;
}

int playFiles(const Host *host, const PlayOptions *options, FunctionFinder find)
{
    ScheduleApi api;
    if (!resolveSchedule(&api, find))
        return 1;
    /* Large: the names of up to 256 outputs. */
    static OutputList outputs;
    Run run;
    memset(&run, 0, sizeof run);
    run.host = host;
    run.api = &api;
    run.options = options;
    run.outputs = &outputs;
    int result = checkHeaders(&run);
    if (result != 0)
        return result;
    run.rate = options->rateGiven ? options->rate : (double)run.first.rate;
    result = checkGap(&run);
    if (result == 0)
        result = openOnsets(&run);
    if (result != 0)
        return result;
    Warning opened = {0, ""};
    result = openOutputs(host, options, &outputs, &opened);
    if (result == 0 && run.first.channels > outputs.count) {
        fprintf(stderr, "aoquad-run: %s: %d channels, but there are only %d outputs%s%s\n",
                run.first.name, run.first.channels, outputs.count, options->channels ? " in " : "",
                options->channels ? options->channels : "");
        result = 1;
    }
    run.rule = (SampleRule){options->gain, options->minVolts, options->maxVolts, outputs.labels};
    run.blockScans = playBlockScans(options, run.rate);
    /* Half a second of blocks (the library's buffer) and three more. */
    const double blocks = 0.5 * run.rate / (double)run.blockScans + 4;
    run.poolSize = blocks > 4096 ? 4096 : (int)blocks;
    run.pool = calloc((size_t)run.poolSize, sizeof *run.pool);
    run.files = malloc((size_t)options->fileCount * sizeof *run.files);
    if (result == 0 && (run.pool == NULL || run.files == NULL)) {
        fprintf(stderr, "aoquad-run: not enough memory for the files' segments\n");
        result = 1;
    }
    for (int b = 0; result == 0 && b < run.poolSize; ++b) {
        run.pool[b].segment = -1;
        if (allocateBlock(&run.pool[b].block, run.blockScans, run.first.channels,
                          outputs.count) != 0) {
            fprintf(stderr, "aoquad-run: not enough memory for a block of %lld scans\n",
                    (long long)run.blockScans);
            result = 1;
        }
    }
    int64_t total = 0;
    if (result == 0)
        result = checkSamples(&run, &run.pool[0].block, &total);
    if (result == 0 && stopSignal)
        result = stoppedEarly();
    if (result == 0) {
        for (int f = 0; f < options->fileCount; ++f)
            run.files[f].first = run.files[f].last = -1;
        run.playback = (Playback){host, outputs.handle, run.rate, total, 0, showsProgress(), 0.0,
                                  opened};
        result = playSchedule(&run);
    }
    for (int b = 0; run.pool != NULL && b < run.poolSize; ++b)
        freeBlock(&run.pool[b].block);
    free(run.pool);
    free(run.files);
    if (run.onsets != NULL)
        fclose(run.onsets); /* the run ended before it played */
    if (outputs.handle != NULL && host->close(outputs.handle) < 0 && result == 0) {
        report(host, "");
        result = 1;
    }
    outputs.handle = NULL;
    return result;
}
