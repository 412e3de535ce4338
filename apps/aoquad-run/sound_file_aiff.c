/*
 * Walks an AIFF file's chunks from byte 12 to COMM and takes its scan count and whether its rate
 * is zero; the read position stays where the walk stopped, so the caller must seek before reading
 * on.
 */
#include "sound_file_aiff.h"

#include <string.h>

static uint32_t big32(const unsigned char *b)
{
    return (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | (uint32_t)b[3];
}

int readAiffCommon(SoundInput *input, const unsigned char head[12], AiffCommon *common)
{
    if (!input->seekable || memcmp(head, "FORM", 4) != 0 ||
        (memcmp(head + 8, "AIFF", 4) != 0 && memcmp(head + 8, "AIFC", 4) != 0))
        return -1;
    char ignored[256];
    int64_t at = 12;
    while (at + 8 <= input->size) {
        /* The chunk's header, then channels (2), scans (4), sample size (2)
         * and the rate as an 80-bit float (10). */
        unsigned char chunk[8 + 18];
        if (seekInput(input, at, ignored, sizeof ignored) != 0)
            return -1;
        const int64_t got = readInput(input, chunk, sizeof chunk, ignored, sizeof ignored);
        /* A short chunk at the file's end may not fill the buffer: only its header is required
           here. */
        if (got < 8)
            return -1;
        const uint32_t length = big32(chunk + 4);
        if (memcmp(chunk, "COMM", 4) == 0) {
            if (length < 6 || got < 14)
                return -1;
            common->scans = (int64_t)big32(chunk + 10);
            /* Zero is the one value whose exponent and mantissa are all 0. */
            int zero = length >= 18 && got >= (int64_t)sizeof chunk;
            /* Bytes 16 to 25 hold the rate; the mask drops the sign bit, so -0 counts as zero too. */
            for (int i = 16; zero && i < 26; ++i)
                zero = (chunk[i] & (i == 16 ? 0x7F : 0xFF)) == 0;
            common->rateIsZero = zero;
            return 0;
        }
        /* An odd length is followed by a pad byte: 5 advances by 14. */
        at += 8 + (int64_t)length + (length & 1);
    }
    return -1;
}
