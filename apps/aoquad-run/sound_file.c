/*
 * Opens a sound and delivers it as four arrays of doubles, whatever its format. openSound reads
 * the first 12 bytes and picks one of two routes: the WAV reader, which also works on a pipe, or
 * libsndfile, which needs a regular file. A non-NULL library pointer marks the second route, and
 * readChunk, rewindSound and closeSound branch on it. readSound drives readChunk and keeps
 * scansRead and ended, from which soundTruncated judges whether the header's length was reached.
 */
#include "sound_file.h"

#include "sound_file_aiff.h"
#include "sound_file_wav.h"
#include "sound_input.h"

#include <sndfile.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Scans decoded at a time. */
enum { kChunkScans = 4096 };

struct SoundFile {
    SoundInput input;
    SoundInfo info;
    /* Counts from the first scan since opening or rewinding; the WAV route also derives from it
       how much data is left. */
    int64_t scansRead;
    /* Set only by a real end of the data, not by a stop signal, a give-up or a library error. */
    int ended;
    /* Our own WAV reader, or libsndfile for the other formats of a file. */
    WavLayout wav;
    SNDFILE *library;
    /* Both members have room for 4096 scans of four 8-byte samples, the widest case; openSound's
       channel limit keeps every read within that. */
    union {
        unsigned char bytes[kChunkScans * kOutputs * 8];
        double samples[kChunkScans * kOutputs];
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
    SF_INFO info;
    memset(&info, 0, sizeof info);
    /* The header probes have moved the read position, and libsndfile takes the sound to start
       where the descriptor stands. */
    if (seekInput(&sound->input, 0, error, size) != 0)
        return -1;
    /* SF_FALSE keeps sf_close from closing the descriptor, which still belongs to the input. */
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
    /* A pipe cannot give these bytes back, so they are handed on as head and readWavHeader carries
       on from byte 12. */
    const int64_t got = readInput(&sound->input, head, sizeof head, error, size);
    if (got < 0)
        return fail(sound, error, size, NULL);
    /* A stop can cut the read short; without this test the few bytes received would be taken for
       an unknown format. */
    if (*stop)
        return fail(sound, error, size, "interrupted");
    /* Stays 0 for a short head, for anything but a WAV, and for a WAV in an encoding not decoded
       here; a regular file then goes to libsndfile and a pipe is refused. */
    int decodable = 0;
    if (got == (int64_t)sizeof head && isWav(head)) {
        decodable = readWavHeader(&sound->input, &sound->wav, error, size);
        if (decodable < 0)
            return fail(sound, error, size, NULL);
    }
    if (decodable) {
        sound->info.channels = sound->wav.channels;
        sound->info.rate = sound->wav.rate;
        /* Whole scans only: 4000 data bytes of 16-bit stereo make 4000 / (2 * 2) = 1000. */
        sound->info.frames = sound->wav.dataBytes < 0
                                 ? -1
                                 : sound->wav.dataBytes / (sound->wav.channels *
                                                           sound->wav.bytesPerSample);
    } else if (!sound->input.seekable) {
        return fail(sound, error, size,
                    "a pipe must carry a WAV of integer or float samples");
    } else {
        const int64_t declared = got == (int64_t)sizeof head
                                     ? aiffDeclaredScans(&sound->input, head) : -1;
        if (openWithLibrary(sound, error, size) != 0)
            return fail(sound, error, size, NULL);
        /* Taking the larger count lets soundTruncated notice an AIFF cut short. A declared -1
           never replaces a known length. */
        if (declared > sound->info.frames)
            sound->info.frames = declared;
    }
    if (sound->info.channels < 1 || sound->info.channels > kOutputs) {
        char reason[96];
        snprintf(reason, sizeof reason, "%d channels, but there are only %d outputs",
                 sound->info.channels, kOutputs);
        return fail(sound, error, size, reason);
    }
    *info = sound->info;
    return sound;
}

/* Reads up to n scans (n <= kChunkScans) into out at `at`. */
static int64_t readChunk(SoundFile *sound, double *const *out, int64_t at, int64_t n,
                         char *error, size_t size)
{
    const int channels = sound->info.channels;
    if (sound->library != NULL) {
        const sf_count_t got = sf_readf_double(sound->library, sound->chunk.samples, n);
        /* The scans decoded before an error (a file cut short) come first;
         * the next read reports it. */
        if (got <= 0 && sf_error(sound->library) != SF_ERR_NO_ERROR) {
            snprintf(error, size, "%s: %s", sound->input.name, sf_strerror(sound->library));
            return -1;
        }
        for (sf_count_t i = 0; i < got; ++i)
            for (int c = 0; c < channels; ++c)
                out[c][at + i] = sound->chunk.samples[i * channels + c];
        return got;
    }
    const int64_t scanBytes = (int64_t)channels * sound->wav.bytesPerSample;
    /* Stops at the end of the data chunk, so that chunks after it are not played as samples. With
       10000 scans declared, full chunks bring 4096, 4096 and then 1808. */
    if (sound->wav.dataBytes >= 0 && n > sound->wav.dataBytes / scanBytes - sound->scansRead)
        n = sound->wav.dataBytes / scanBytes - sound->scansRead;
    const int64_t got = readInput(&sound->input, sound->chunk.bytes, (size_t)(n * scanBytes),
                                  error, size);
    if (got < 0)
        return -1;
    /* A scan cut short at the end of the stream is dropped. */
    double *into[kOutputs];
    for (int c = 0; c < channels; ++c)
        into[c] = out[c] + at;
    decodeWav(&sound->wav, sound->chunk.bytes, got / scanBytes, into);
    return got / scanBytes;
}

int64_t readSound(SoundFile *sound, double *const *out, int64_t n, char *error, size_t size)
{
    int64_t done = 0;
    while (done < n && !sound->ended && !*sound->input.stop && !sound->input.gaveUp) {
        const int64_t want = n - done < kChunkScans ? n - done : kChunkScans;
        const int64_t got = readChunk(sound, out, done, want, error, size);
        if (got < 0)
            return -1;
        done += got;
        sound->scansRead += got;
        /* A short chunk counts as the end only if nothing else explains it; otherwise a playback
           stopped by a signal would look like a truncated file. */
        if (got < want && !*sound->input.stop && !sound->input.gaveUp &&
            (sound->library == NULL || sf_error(sound->library) == SF_ERR_NO_ERROR))
            sound->ended = 1;
    }
    /* Only the scans just read are cleared. Beyond the returned count the arrays keep older
       values, so callers must go by the count. */
    for (int c = sound->info.channels; c < kOutputs; ++c)
        memset(out[c], 0, (size_t)done * sizeof(double));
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

int rewindSound(SoundFile *sound, char *error, size_t size)
{
    /* Both must be reset with the position: a stale count would shrink the data left in readChunk,
       and a set ended would make readSound return 0 at once. */
    sound->scansRead = 0;
    sound->ended = 0;
    if (sound->library != NULL) {
        if (sf_seek(sound->library, 0, SEEK_SET) < 0) {
            snprintf(error, size, "%s: %s", sound->input.name, sf_strerror(sound->library));
            return -1;
        }
        return 0;
    }
    /* dataOffset is the first sample byte, so the header is not parsed again. */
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
    /* The library reads through the input's descriptor, so it is closed first. It is still NULL
       when opening failed early or the WAV reader is in use. */
    if (sound->library != NULL)
        sf_close(sound->library);
    closeInput(&sound->input);
    free(sound);
}
