#include "sound_file_wav.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

enum { kPcm = 1, kIeeeFloat = 3, kExtensible = 0xFFFE };

/* The longest format chunk read; the rest of a longer one is skipped. */
enum { kFormatBytes = 64 };

static uint32_t little32(const unsigned char *b)
{
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

static unsigned little16(const unsigned char *b) { return (unsigned)b[0] | (unsigned)b[1] << 8; }

int isWav(const unsigned char head[12])
{
    return memcmp(head, "RIFF", 4) == 0 && memcmp(head + 8, "WAVE", 4) == 0;
}

/* 1 and the encoding for the format tag and sample size we decode, else 0. */
static int encodingOf(unsigned tag, int bytesPerSample, WavEncoding *encoding)
{
    static const struct {
        unsigned tag;
        int bytes;
        WavEncoding encoding;
    } kKnown[] = {{kPcm, 1, kUnsigned8},      {kPcm, 2, kSigned16},      {kPcm, 3, kSigned24},
                  {kPcm, 4, kSigned32},       {kIeeeFloat, 4, kFloat32}, {kIeeeFloat, 8, kFloat64}};
    for (size_t i = 0; i < sizeof kKnown / sizeof kKnown[0]; ++i)
        if (kKnown[i].tag == tag && kKnown[i].bytes == bytesPerSample) {
            *encoding = kKnown[i].encoding;
            return 1;
        }
    return 0;
}

/* Reads the format chunk's body; 1 decodable, 0 another encoding, -1 malformed. */
static int readFormat(SoundInput *input, uint32_t length, WavLayout *layout, char *error,
                      size_t size)
{
    unsigned char body[kFormatBytes];
    /* A body of 70 bytes keeps 64 and skips 6; one of 17 keeps 17 and skips the pad byte. */
    const size_t kept = length < sizeof body ? length : sizeof body;
    if (length < 16)
        return inputFailed(error, size, input, "its format chunk is cut short");
    /* A read that failed keeps its own reason. */
    const int64_t got = readInput(input, body, kept, error, size);
    if (got < 0)
        return -1;
    if (got != (int64_t)kept)
        return inputFailed(error, size, input, "its format chunk is cut short");
    const int skipped = skipInput(input, (int64_t)(length - kept) + (length & 1), error, size);
    if (skipped < 0)
        return -1;
    if (skipped > 0)
        return inputFailed(error, size, input, "its format chunk is cut short");
    unsigned tag = little16(body);
    const unsigned blockAlign = little16(body + 12), bits = little16(body + 14);
    layout->channels = (int)little16(body + 2);
    const uint32_t rate = little32(body + 4);
    /* The rate is stored as an int, which could not hold a larger value. */
    if (rate > INT_MAX) {
        char reason[96];
        snprintf(reason, sizeof reason, "its format chunk names a rate of %lu, above %d",
                 (unsigned long)rate, INT_MAX);
        return inputFailed(error, size, input, reason);
    }
    layout->rate = (int)rate;
    /* The tag occupies bytes 24 and 25, hence the 26. In a shorter body the tag stays kExtensible,
       which encodingOf does not know, so the result is 0. */
    if (tag == kExtensible && kept >= 26)
        tag = little16(body + 24); /* the first two bytes of the sub-format's GUID */
    /* The channel test comes first because the remainder would otherwise divide by zero. A block
       of 6 bytes for 2 channels gives 3-byte samples; one of 5 bytes is malformed. */
    if (layout->channels < 1 || blockAlign == 0 || blockAlign % (unsigned)layout->channels != 0)
        return inputFailed(error, size, input, "its format chunk names no whole samples");
    layout->bytesPerSample = (int)(blockAlign / (unsigned)layout->channels);
    /* Valid bits below the container's size are its high bits: read as the container. */
    if (bits == 0 || (bits + 7) / 8 > (unsigned)layout->bytesPerSample)
        return 0;
    return encodingOf(tag, layout->bytesPerSample, &layout->encoding);
}

/* Writers that cannot seek back to the header mark the data's length as
 * unknown with one of these. */
static int lengthUnknown(uint32_t length)
{
    /* A large value is only a hint, since a real file can be that long; readWavHeader settles it
       against the file's size. */
    return length == 0 || length == 0xFFFFFFFFu || length >= 0x7FFFF000u;
}

/* Whether the bytes from `at` to the end of a regular file are whole
 * chunks, each a name of four printable characters and a length that
 * fits: what a recorder that recorded nothing writes after its empty data
 * chunk (a LIST chunk, say), where samples would otherwise be. The file is
 * read from `at` again afterwards. */
static int chunksFollow(SoundInput *input, int64_t at, char *error, size_t size)
{
    int64_t next = at;
    int whole = 1, chunks = 0;
    while (whole && next + 8 <= input->size && chunks < 64) {
        unsigned char chunk[8];
        if (seekInput(input, next, error, size) != 0 ||
            readInput(input, chunk, sizeof chunk, error, size) != (int64_t)sizeof chunk)
            return -1;
        for (int i = 0; i < 4; ++i)
            whole = whole && chunk[i] >= 0x20 && chunk[i] <= 0x7E;
        const uint32_t length = little32(chunk + 4);
        next += 8 + (int64_t)length + (length & 1);
        ++chunks;
    }
    if (seekInput(input, at, error, size) != 0)
        return -1;
    /* The last chunk's pad byte may be missing. */
    return whole && chunks > 0 && (next == input->size || next == input->size + 1);
}

int readWavHeader(SoundInput *input, WavLayout *layout, char *error, size_t size)
{
    memset(layout, 0, sizeof *layout);
    int64_t at = 12;
    int formatRead = 0, decodable = 0;
    for (;;) {
        unsigned char chunk[8];
        const int64_t got = readInput(input, chunk, sizeof chunk, error, size);
        if (got < 0)
            return -1;
        if (got < (int64_t)sizeof chunk)
            return inputFailed(error, size, input, *input->stop ? "interrupted" : "no data chunk");
        const uint32_t length = little32(chunk + 4);
        at += 8;
        if (memcmp(chunk, "data", 4) == 0) {
            if (!formatRead)
                return inputFailed(error, size, input,
                                   "its data chunk comes before the format chunk");
            layout->dataOffset = at;
            layout->dataBytes = length;
            if (lengthUnknown(length)) {
                /* A file that holds all of a length so large is simply that long. */
                const int64_t held = input->seekable ? input->size - at : -1;
                /* In a file, the length is unknown only when the data runs
                 * to its end: other chunks after it mean it is empty. */
                const int followed =
                    input->seekable && (length == 0 || held < (int64_t)length)
                        ? chunksFollow(input, at, error, size) : 0;
                if (followed < 0)
                    return -1;
                if (followed)
                    layout->dataBytes = 0;
                else if (length == 0 || held < (int64_t)length)
                    layout->dataBytes = -1;
            }
            return decodable;
        }
        if (memcmp(chunk, "fmt ", 4) == 0) {
            /* Which of two would be meant cannot be told. */
            if (formatRead)
                return inputFailed(error, size, input, "it has two format chunks");
            decodable = readFormat(input, length, layout, error, size);
            if (decodable < 0)
                return -1;
            formatRead = 1;
        } else {
            const int skipped = skipInput(input, (int64_t)length + (length & 1), error, size);
            if (skipped < 0)
                return -1;
            if (skipped > 0)
                return inputFailed(error, size, input,
                                   *input->stop ? "interrupted" : "no data chunk");
        }
        at += (int64_t)length + (length & 1);
    }
}

/* Copying the bits reinterprets them without breaking the aliasing rules. The value is neither
   scaled nor clamped, so NaN and large values reach applyRule, which rejects them. */
static double fromFloat32(const unsigned char *b)
{
    const uint32_t u = little32(b);
    float f;
    memcpy(&f, &u, sizeof f);
    return f;
}

static double fromFloat64(const unsigned char *b)
{
    const uint64_t u = (uint64_t)little32(b) | (uint64_t)little32(b + 4) << 32;
    double d;
    memcpy(&d, &u, sizeof d);
    return d;
}

/* The integer sizes are scaled by powers of two: exact. */
static double fromUnsigned8(const unsigned char *b) { return ((int)b[0] - 128) / 128.0; }
/* The cast restores the sign: 0x8000 becomes -32768, hence -1.0, while the largest value, 32767,
   stays just below 1.0. */
static double fromSigned16(const unsigned char *b) { return (int16_t)little16(b) / 32768.0; }
/* The three bytes go to the top of a 32-bit word so that their sign bit becomes its sign bit.
   Bytes 00 00 C0 make 0xC0000000, that is -1073741824, hence -0.5. */
static double fromSigned24(const unsigned char *b)
{
    return (int32_t)((uint32_t)b[0] << 8 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 24) /
           2147483648.0;
}
static double fromSigned32(const unsigned char *b) { return (int32_t)little32(b) / 2147483648.0; }

/* One loop per encoding, so that the compiler sees a plain conversion. */
#define SPREAD(convert)                                                                  \
    for (int c = 0; c < channels; ++c) {                                                 \
        const unsigned char *from = bytes + (size_t)c * (size_t)step;                    \
        double *to = out[c];                                                             \
        for (int64_t i = 0; i < scans; ++i, from += stride)                              \
            to[i] = convert(from);                                                       \
    }

void decodeWav(const WavLayout *layout, const unsigned char *bytes, int64_t scans,
               double *const *out)
{
    const int channels = layout->channels;
    const int step = layout->bytesPerSample;
    const size_t stride = (size_t)channels * (size_t)step;
    switch (layout->encoding) {
    case kUnsigned8: SPREAD(fromUnsigned8) break;
    case kSigned16: SPREAD(fromSigned16) break;
    case kSigned24: SPREAD(fromSigned24) break;
    case kSigned32: SPREAD(fromSigned32) break;
    case kFloat32: SPREAD(fromFloat32) break;
    case kFloat64: SPREAD(fromFloat64) break;
    }
}

/* The extremes of integer samples, then their volts: the conversion keeps
 * their order. */
#define INTEGER_SPAN(read, volts)                                                        \
    {                                                                                    \
        int32_t low = INT32_MAX, high = INT32_MIN;                                       \
        for (int64_t i = 0; i < n; ++i) {                                                \
            const int32_t x = read(bytes + (size_t)i * (size_t)step);                    \
            low = x < low ? x : low;                                                     \
            high = x > high ? x : high;                                                  \
        }                                                                                \
        span->low = volts(low);                                                          \
        span->high = volts(high);                                                        \
        span->nan = 0;                                                                   \
        span->empty = n <= 0;                                                            \
    }

static int32_t unsigned8At(const unsigned char *b) { return (int32_t)b[0] - 128; }
static int32_t signed16At(const unsigned char *b) { return (int16_t)little16(b); }
static int32_t signed24At(const unsigned char *b)
{
    return (int32_t)((uint32_t)b[0] << 8 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 24);
}
static int32_t signed32At(const unsigned char *b) { return (int32_t)little32(b); }
static double volts8(int32_t x) { return x / 128.0; }
static double volts16(int32_t x) { return x / 32768.0; }
static double volts32(int32_t x) { return x / 2147483648.0; }

void spanOfWav(const WavLayout *layout, const unsigned char *bytes, int64_t scans,
               SampleSpan *span)
{
    const int step = layout->bytesPerSample;
    const int64_t n = scans * layout->channels;
    switch (layout->encoding) {
    case kUnsigned8: INTEGER_SPAN(unsigned8At, volts8) break;
    case kSigned16: INTEGER_SPAN(signed16At, volts16) break;
    case kSigned24: INTEGER_SPAN(signed24At, volts32) break;
    case kSigned32: INTEGER_SPAN(signed32At, volts32) break;
    case kFloat32: spanOfFloat32(bytes, n, span); break;
    case kFloat64: spanOfFloat64(bytes, n, span); break;
    }
}
