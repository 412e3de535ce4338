#include "sound_file.h"

#include "float_spread.h"
#include "sound_file_aiff.h"
#include "sound_file_wav.h"
#include "sound_input.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* libsndfile reads the formats other than WAV; a build without it (the
 * Windows ones) reads WAV files and pipes with our own reader only. */
#if defined(AOQUAD_RUN_WAV_ONLY)
typedef struct NoSoundLibrary SNDFILE; /* never opened: library stays NULL */
#else
#include <sndfile.h>
#endif

/* Bytes decoded at a time: 4096 scans of four channels of doubles, fewer
 * scans of more channels. */
enum { kChunkBytes = 4096 * 4 * 8 };

struct SoundFile {
    SoundInput input;
    SoundInfo info;
    int64_t scansRead;
    int64_t chunkScans; /* scans of all the channels that a chunk holds */
    int ended;
    /* Our own WAV reader, or libsndfile for the other formats of a file. */
    WavLayout wav;
    SNDFILE *library;
    union {
        unsigned char bytes[kChunkBytes];
        double samples[kChunkBytes / 8];
    } chunk;
};

static SoundFile *fail(SoundFile *sound, char *error, size_t size, const char *reason)
{
    /* A NULL reason means the callee has already filled error. The message uses the sound's name,
       so it is written before the sound is freed. */
    if (reason != NULL)
        snprintf(error, size, "%s: %s", sound->input.name, reason);
    closeSound(sound);
    return NULL;
}

/* Any format libsndfile reads, from a regular file. */
static int openWithLibrary(SoundFile *sound, char *error, size_t size)
{
#if defined(AOQUAD_RUN_WAV_ONLY)
    return inputFailed(error, size, &sound->input,
                       "not a WAV file of integer or float samples: other formats (FLAC, "
                       "AIFF, ...) need libsndfile, which this build of aoquad-run lacks");
#else
    SF_INFO info;
    memset(&info, 0, sizeof info);
    if (seekInput(&sound->input, 0, error, size) != 0)
        return -1;
    sound->library = sf_open_fd(sound->input.fd, SFM_READ, &info, SF_FALSE);
    if (sound->library == NULL) {
        snprintf(error, size, "%s: %s", sound->input.name, sf_strerror(NULL));
        return -1;
    }
    /* Integer samples come as value / 2^(bits-1); float ones as they are. */
    sf_command(sound->library, SFC_SET_NORM_DOUBLE, NULL, SF_TRUE);
    sound->info.channels = info.channels;
    sound->info.rate = info.samplerate;
    /* A header that leaves the length unknown (a FLAC whose total is 0)
     * comes as the largest count. */
    sound->info.frames = info.frames == SF_COUNT_MAX ? -1 : info.frames;
    return 0;
#endif
}

SoundFile *openSound(const char *path, const volatile sig_atomic_t *stop, SoundInfo *info,
                     char *error, size_t size)
{
    SoundFile *sound = calloc(1, sizeof *sound);
    if (sound == NULL) {
        snprintf(error, size, "%s: not enough memory", path);
        return NULL;
    }
    if (openInput(&sound->input, path, stop, error, size) != 0) {
        free(sound);
        return NULL;
    }
    sound->info.name = sound->input.name;
    sound->info.rereadable = sound->input.seekable;
    unsigned char head[12];
    const int64_t got = readInput(&sound->input, head, sizeof head, error, size);
    if (got < 0)
        return fail(sound, error, size, NULL);
    if (*stop)
        return fail(sound, error, size, "interrupted");
    int decodable = 0;
    if (got == (int64_t)sizeof head && isWav(head)) {
        decodable = readWavHeader(&sound->input, &sound->wav, error, size);
        if (decodable < 0)
            return fail(sound, error, size, NULL);
    }
    if (decodable) {
        sound->info.channels = sound->wav.channels;
        sound->info.rate = sound->wav.rate;
        sound->info.frames = sound->wav.dataBytes < 0
                                 ? -1
                                 : sound->wav.dataBytes / (sound->wav.channels *
                                                           sound->wav.bytesPerSample);
    } else if (!sound->input.seekable) {
        return fail(sound, error, size,
                    "a pipe must carry a WAV of integer or float samples");
    } else {
        AiffCommon aiff;
        const int isAiff =
            got == (int64_t)sizeof head && readAiffCommon(&sound->input, head, &aiff) == 0;
        if (openWithLibrary(sound, error, size) != 0)
            return fail(sound, error, size, NULL);
        if (isAiff && aiff.scans > sound->info.frames)
            sound->info.frames = aiff.scans;
        /* Refused by the driver as a WAV's rate of 0 is, not played at 1 scan/s. */
        if (isAiff && aiff.rateIsZero)
            sound->info.rate = 0;
    }
    if (sound->info.channels < 1 || sound->info.channels > kMaxChannels) {
        char reason[96];
        snprintf(reason, sizeof reason, "%d channels, more than the %d outputs one list has",
                 sound->info.channels, kMaxChannels);
        return fail(sound, error, size, reason);
    }
    /* A sample is at most 8 bytes, in the file and decoded. */
    sound->chunkScans = kChunkBytes / (8 * sound->info.channels);
    *info = sound->info;
    return sound;
}

#if !defined(AOQUAD_RUN_WAV_ONLY)
/* Decodes up to n scans (n <= chunkScans) with the library into the chunk,
 * all channels of a scan together. */
static int64_t readLibraryChunk(SoundFile *sound, int64_t n, char *error, size_t size)
{
    const sf_count_t got = sf_readf_double(sound->library, sound->chunk.samples, n);
    /* The scans decoded before an error (a file cut short) come first;
     * the next read reports it. */
    if (got <= 0 && sf_error(sound->library) != SF_ERR_NO_ERROR) {
        snprintf(error, size, "%s: %s", sound->input.name, sf_strerror(sound->library));
        return -1;
    }
    return got;
}
#endif

/* Reads up to n whole scans of raw WAV samples into the chunk (n scans of
 * them must fit). */
static int64_t readWavChunk(SoundFile *sound, int64_t n, char *error, size_t size)
{
    const int64_t scanBytes = (int64_t)sound->info.channels * sound->wav.bytesPerSample;
    if (sound->wav.dataBytes >= 0 && n > sound->wav.dataBytes / scanBytes - sound->scansRead)
        n = sound->wav.dataBytes / scanBytes - sound->scansRead;
    const int64_t got = readInput(&sound->input, sound->chunk.bytes, (size_t)(n * scanBytes),
                                  error, size);
    /* A scan cut short at the end of the stream is dropped. */
    return got < 0 ? -1 : got / scanBytes;
}

/* Spreads the first n scans of the chunk over out[c][at...]. */
static void spreadChunk(const SoundFile *sound, int64_t n, double *const *out, int64_t at)
{
    const int channels = sound->info.channels;
    double *into[kMaxChannels];
    for (int c = 0; c < channels; ++c)
        into[c] = out[c] + at;
#if !defined(AOQUAD_RUN_WAV_ONLY)
    if (sound->library != NULL) {
        const double *samples = sound->chunk.samples;
        for (int64_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                into[c][i] = samples[i * channels + c];
        return;
    }
#endif
    decodeWav(&sound->wav, sound->chunk.bytes, n, into);
}

/* The span of the first n scans in the chunk. */
static void spanOfChunk(const SoundFile *sound, int64_t n, SampleSpan *span)
{
#if !defined(AOQUAD_RUN_WAV_ONLY)
    if (sound->library != NULL) {
        spanOfDoubles(sound->chunk.samples, n * sound->info.channels, span);
        return;
    }
#endif
    spanOfWav(&sound->wav, sound->chunk.bytes, n, span);
}

/* Reads up to n scans (n <= chunkScans) into out at `at`, widening *span
 * (when not NULL) by theirs. */
static int64_t readChunk(SoundFile *sound, double *const *out, int64_t at, int64_t n,
                         SampleSpan *span, char *error, size_t size)
{
#if !defined(AOQUAD_RUN_WAV_ONLY)
    const int64_t got = sound->library != NULL ? readLibraryChunk(sound, n, error, size)
                                               : readWavChunk(sound, n, error, size);
#else
    const int64_t got = readWavChunk(sound, n, error, size);
#endif
    if (got <= 0)
        return got;
    SampleSpan part;
    if (sound->library == NULL && sound->wav.encoding == kFloat32 &&
        spreadsFloat32(sound->info.channels)) {
        /* Decoded and looked at in one pass. */
        double *into[kMaxChannels];
        for (int c = 0; c < sound->info.channels; ++c)
            into[c] = out[c] + at;
        spreadFloat32(sound->chunk.bytes, got, sound->info.channels, into, &part);
    } else {
        if (span != NULL)
            spanOfChunk(sound, got, &part);
        spreadChunk(sound, got, out, at);
    }
    if (span != NULL)
        joinSpan(span, &part);
    return got;
}

/* Whether the library's decoder has met an error (which the next read
 * reports); never for our WAV reader. */
static int libraryFailed(const SoundFile *sound)
{
#if defined(AOQUAD_RUN_WAV_ONLY)
    (void)sound;
    return 0;
#else
    return sound->library != NULL && sf_error(sound->library) != SF_ERR_NO_ERROR;
#endif
}

/* Counts the scans of a read of `want`: the end is reached once one
 * returns fewer, unless a stop, a pipe given up or the decoder's error cut
 * it short. */
static void countRead(SoundFile *sound, int64_t want, int64_t got)
{
    sound->scansRead += got;
    if (got < want && !*sound->input.stop && !sound->input.gaveUp && !libraryFailed(sound))
        sound->ended = 1;
}

int64_t readSound(SoundFile *sound, double *const *out, int64_t n, SampleSpan *span,
                  char *error, size_t size)
{
    if (span != NULL)
        spanOfDoubles(NULL, 0, span);
    int64_t done = 0;
    while (done < n && !sound->ended && !*sound->input.stop && !sound->input.gaveUp) {
        const int64_t want = n - done < sound->chunkScans ? n - done : sound->chunkScans;
        const int64_t got = readChunk(sound, out, done, want, span, error, size);
        if (got < 0)
            return -1;
        done += got;
        countRead(sound, want, got);
    }
    return done;
}

void watchSilence(SoundFile *sound, int (*giveUp)(void *context), void *context)
{
    /* Only the pointer to the context is kept, so the context must outlive the reads that follow;
       streamSound passes its own local Playback and does all such reads before it returns. */
    sound->input.giveUp = giveUp;
    sound->input.context = context;
}

int soundGaveUp(const SoundFile *sound) { return sound->input.gaveUp; }

int soundRegion(const SoundFile *sound, SoundRegion *region)
{
    if (sound->library != NULL || !sound->input.seekable)
        return 0;
    const int64_t scanBytes = (int64_t)sound->info.channels * sound->wav.bytesPerSample;
    int64_t bytes = sound->input.size - sound->wav.dataOffset;
    if (sound->wav.dataBytes >= 0 && sound->wav.dataBytes < bytes)
        bytes = sound->wav.dataBytes;
    region->input = &sound->input;
    region->layout = &sound->wav;
    region->offset = sound->wav.dataOffset;
    region->scans = bytes > 0 ? bytes / scanBytes : 0;
    return 1;
}

int seekSound(SoundFile *sound, int64_t scan, char *error, size_t size)
{
    const int64_t scanBytes = (int64_t)sound->info.channels * sound->wav.bytesPerSample;
    sound->scansRead = scan;
    sound->ended = 0;
    return seekInput(&sound->input, sound->wav.dataOffset + scan * scanBytes, error, size);
}

int rewindSound(SoundFile *sound, char *error, size_t size)
{
    sound->scansRead = 0;
    sound->ended = 0;
#if !defined(AOQUAD_RUN_WAV_ONLY)
    if (sound->library != NULL) {
        if (sf_seek(sound->library, 0, SEEK_SET) >= 0)
            return 0;
        /* A decoder that met damage may not seek back (a FLAC damaged in
         * its middle): the file is opened anew, its length kept. */
        sf_close(sound->library);
        sound->library = NULL;
        const int64_t frames = sound->info.frames;
        const int rate = sound->info.rate;
        if (openWithLibrary(sound, error, size) != 0)
            return -1;
        sound->info.frames = frames;
        sound->info.rate = rate;
        return 0;
    }
#endif
    return seekInput(&sound->input, sound->wav.dataOffset, error, size);
}

int soundTruncated(const SoundFile *sound)
{
    /* Before the end the count is naturally below the length, hence the test of ended. An unknown
       length (-1) is never reported as truncated. */
    return sound->ended && sound->info.frames >= 0 && sound->scansRead < sound->info.frames;
}

void closeSound(SoundFile *sound)
{
    if (sound == NULL)
        return;
#if !defined(AOQUAD_RUN_WAV_ONLY)
    if (sound->library != NULL)
        sf_close(sound->library);
#endif
    closeInput(&sound->input);
    free(sound);
}
