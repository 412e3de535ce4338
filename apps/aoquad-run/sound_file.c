#include "sound_file.h"

#include <sndfile.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Frames read and spread over the channels at a time. */
enum { kChunkFrames = 4096 };

void freeSound(Sound *sound)
{
    for (int c = 0; c < kOutputs; ++c) {
        free(sound->channels[c]);
        sound->channels[c] = NULL;
    }
}

static int allocateChannels(Sound *sound, int64_t frames)
{
    if (frames < 0 || (uint64_t)frames > SIZE_MAX / sizeof(double))
        return 0;
    /* An empty file still gets arrays: the library then says how many
     * scans a playback needs. */
    const size_t n = frames > 0 ? (size_t)frames : 1;
    for (int c = 0; c < kOutputs; ++c) {
        sound->channels[c] = calloc(n, sizeof(double));
        if (sound->channels[c] == NULL)
            return 0;
    }
    return 1;
}

static int fail(char *error, size_t size, const char *path, const char *reason)
{
    snprintf(error, size, "%s: %s", path, reason);
    return -1;
}

int readSound(const char *path, Sound *sound, char *error, size_t size,
              const volatile sig_atomic_t *interrupted)
{
    memset(sound, 0, sizeof *sound);
    SF_INFO info;
    memset(&info, 0, sizeof info);
    SNDFILE *file = sf_open(path, SFM_READ, &info);
    if (file == NULL)
        return fail(error, size, path, sf_strerror(NULL));
    int result = 0;
    if (info.channels > kOutputs) {
        char reason[96];
        snprintf(reason, sizeof reason, "%d channels, but there are only %d outputs",
                 info.channels, kOutputs);
        result = fail(error, size, path, reason);
    } else if (!allocateChannels(sound, info.frames)) {
        result = fail(error, size, path, "not enough memory for its samples");
    } else {
        sound->rate = info.samplerate;
        /* Integer samples come as value / 2^(bits-1); float ones as they are. */
        sf_command(file, SFC_SET_NORM_DOUBLE, NULL, SF_TRUE);
        double chunk[kChunkFrames * kOutputs];
        int64_t at = 0;
        while (at < info.frames && !*interrupted) {
            sf_count_t n = sf_readf_double(file, chunk, kChunkFrames);
            if (n <= 0)
                break;
            if (n > info.frames - at)
                n = info.frames - at;
            for (sf_count_t i = 0; i < n; ++i)
                for (int c = 0; c < info.channels; ++c)
                    sound->channels[c][at + i] = chunk[i * info.channels + c];
            at += n;
        }
        sound->frames = at;
        if (at < info.frames && !*interrupted)
            result = fail(error, size, path, sf_error(file) ? sf_strerror(file)
                                                            : "the file ends before its last sample");
    }
    sf_close(file);
    if (result != 0)
        freeSound(sound);
    return result;
}
