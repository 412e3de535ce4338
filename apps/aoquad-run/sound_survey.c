/*
 * Finds the first block of a WAV file's samples in which a value times gain leaves the range, on
 * up to four threads. surveyWholeFile cuts the region into blocks and gives each worker a buffer;
 * runWorkers starts the threads and waits for them. Workers take rising block numbers from a
 * shared counter under the lock, but read and measure outside it. A failure or a stop discards the
 * whole result.
 */
#if !defined(_WIN32) && !defined(_DEFAULT_SOURCE)
#define _DEFAULT_SOURCE /* sysconf(_SC_NPROCESSORS_ONLN) */
#endif
#include "sound_survey.h"

#include "play_signals.h"
#include "run_thread.h"

#include <stdlib.h>

#if !defined(_WIN32)
#include <unistd.h>
#endif

/* Bytes read at a time by each thread, and the most threads: about the
 * memory speed of four cores, a fraction of the machine. */
enum { kBlockBytes = 1 << 20, kMostThreads = 4 };

/* The fields above the lock are set before a thread starts and only read afterwards, so workers
   use them without it. */
typedef struct Shared {
    SoundRegion region;
    double gain, low, high;
    int64_t blockScans, blocks;
    RunLock lock; /* guards what follows */
    int64_t next;     /* the block taken next */
    int64_t badBlock; /* the first block found with a value outside; -1 none */
    int failed;
    int quit;
    int running;
} Shared;

typedef struct Worker {
    Shared *shared;
    RunThread thread;
    unsigned char *bytes;
} Worker;

static void surveyBlocks(void *context)
{
    Worker *worker = context;
    Shared *shared = worker->shared;
    const int64_t scanBytes =
        (int64_t)shared->region.layout->channels * shared->region.layout->bytesPerSample;
    takeLock(&shared->lock);
    for (;;) {
        const int64_t block = shared->next;
        /* Blocks past a bad one cannot change the answer. Earlier ones were all taken already, as
           next only rises, and their workers finish them: if 5 is bad while 3 is still being read,
           3 can yet replace it. */
        if (shared->quit || shared->failed || block >= shared->blocks ||
            (shared->badBlock >= 0 && block > shared->badBlock))
            break;
        ++shared->next;
        releaseLock(&shared->lock);
        const int64_t first = block * shared->blockScans;
        /* The last block may be shorter: of 300,000 scans in blocks of 131,072, block 2 starts at
           262,144 and holds 37,856. */
        const int64_t scans = shared->region.scans - first < shared->blockScans
                                  ? shared->region.scans - first
                                  : shared->blockScans;
        char ignored[256];
        const int64_t got =
            readInputAt(shared->region.input, worker->bytes, (size_t)(scans * scanBytes),
                        shared->region.offset + first * scanBytes, ignored, sizeof ignored);
        SampleSpan span;
        if (got == scans * scanBytes)
            spanOfWav(shared->region.layout, worker->bytes, scans, &span);
        takeLock(&shared->lock);
        if (got != scans * scanBytes)
            shared->failed = 1;
        else if (!spanInRange(&span, shared->gain, shared->low, shared->high) &&
                 (shared->badBlock < 0 || block < shared->badBlock))
            shared->badBlock = block;
    }
    --shared->running;
    notifyChange(&shared->lock);
    releaseLock(&shared->lock);
}

static int processors(void)
{
#if defined(_WIN32)
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return (int)system.dwNumberOfProcessors;
#else
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 && online < 1024 ? (int)online : 1;
#endif
}

/* Starts the workers and waits for them, a stop signal ending the wait. */
static void runWorkers(Shared *shared, Worker *workers, int count)
{
    int started = 0;
    /* Held while starting, so no worker can lower running before it has been counted. */
    takeLock(&shared->lock);
    for (; started < count; ++started) {
        workers[started].shared = shared;
        if (startThread(&workers[started].thread, surveyBlocks, &workers[started]) != 0) {
            /* Workers already started see this before their next block; they are still waited for
               and joined below. */
            shared->failed = 1;
            break;
        }
        ++shared->running;
    }
    while (shared->running > 0) {
        /* quit is looked at between blocks, so a block being read is finished first. */
        if (stopSignal)
            shared->quit = 1;
        waitChange(&shared->lock, 0.05);
    }
    releaseLock(&shared->lock);
    /* A worker lowers running before it has let go of the lock; joining makes sure that none still
       uses the lock or its buffer when the caller frees them. */
    for (int w = 0; w < started; ++w)
        joinThread(&workers[w].thread);
}

int surveyWholeFile(const SoundFile *sound, double gain, double low, double high,
                    Survey *survey)
{
    Shared shared = {0};
    if (!soundRegion(sound, &shared.region))
        return -1;
    const int64_t scanBytes =
        (int64_t)shared.region.layout->channels * shared.region.layout->bytesPerSample;
    shared.gain = gain;
    shared.low = low;
    shared.high = high;
    /* Four channels of 16 bits make 8 bytes a scan and 131,072 scans a block; a scan larger than a
       block's bytes gets a block of its own. */
    shared.blockScans = kBlockBytes / scanBytes > 0 ? kBlockBytes / scanBytes : 1;
    shared.blocks = (shared.region.scans + shared.blockScans - 1) / shared.blockScans;
    shared.badBlock = -1;
    int count = processors();
    count = count < kMostThreads ? count : kMostThreads;
    count = shared.blocks < count ? (int)shared.blocks : count;
    /* A region without scans has no blocks; its one worker finds nothing to take and leaves. */
    if (count < 1)
        count = 1;
    if (initLock(&shared.lock) != 0)
        return -1;
    /* Zeroed, so that freeing a worker whose buffer was not allocated passes NULL. */
    Worker workers[kMostThreads] = {{0}};
    for (int w = 0; w < count && !shared.failed; ++w)
        if ((workers[w].bytes = malloc((size_t)(shared.blockScans * scanBytes))) == NULL)
            shared.failed = 1;
    if (!shared.failed)
        runWorkers(&shared, workers, count);
    for (int w = 0; w < count; ++w)
        free(workers[w].bytes);
    destroyLock(&shared.lock);
    /* A bad block found before a failure is dropped too, since an earlier block may have gone
       unread. */
    if (shared.failed || shared.quit)
        return -1;
    survey->scans = shared.region.scans;
    survey->badFirst = shared.badBlock >= 0 ? shared.badBlock * shared.blockScans : -1;
    survey->badScans = shared.badBlock >= 0 && survey->badFirst + shared.blockScans >
                                                   shared.region.scans
                           ? shared.region.scans - survey->badFirst
                           : shared.blockScans;
    return 0;
}
