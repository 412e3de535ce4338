/* The WAV reader of aoquad-run play: integer and float samples, plain or
 * extensible, from a file or a pipe, with lengths that a writer which
 * cannot seek back left unknown. */
#ifndef AOQUAD_RUN_SOUND_FILE_WAV_H
#define AOQUAD_RUN_SOUND_FILE_WAV_H

#include "sample_span.h"
#include "sound_input.h"

#include <stdint.h>

typedef enum WavEncoding {
    kUnsigned8,
    kSigned16,
    kSigned24,
    kSigned32,
    kFloat32,
    kFloat64
} WavEncoding;

typedef struct WavLayout {
    int channels;
    int rate;
    WavEncoding encoding;
    int bytesPerSample;
    int64_t dataOffset; /* where the samples begin */
    int64_t dataBytes;  /* the data chunk's length; -1: until the end of the stream */
} WavLayout;

/* 1 when the first 12 bytes open a RIFF WAVE file. */
int isWav(const unsigned char head[12]);

/* Reads the chunks after those 12 bytes up to the samples. Returns 1 for a
 * layout decodeWav reads, 0 for a WAV of another encoding (compressed,
 * say), -1 with the reason in `error`. */
int readWavHeader(SoundInput *input, WavLayout *layout, char *error, size_t size);

/* Spreads `scans` scans of raw samples over out[0..channels-1] as volts:
 * floats as they are, integers divided by 2^(bits-1). */
void decodeWav(const WavLayout *layout, const unsigned char *bytes, int64_t scans,
               double *const *out);

/* The span of the volts of `scans` scans of raw samples, all channels
 * together, without decoding them into arrays. */
void spanOfWav(const WavLayout *layout, const unsigned char *bytes, int64_t scans,
               SampleSpan *span);

#endif
