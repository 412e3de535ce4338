/*
 * Walks an AIFF file's chunks by seeking from header to header until COMM yields the scan count; a
 * failed read gives -1.
 */
#include "sound_file_aiff.h"

#include <string.h>

static uint32_t big32(const unsigned char *b)
{
    return (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | (uint32_t)b[3];
}

int64_t aiffDeclaredScans(SoundInput *input, const unsigned char head[12])
{
    if (!input->seekable || memcmp(head, "FORM", 4) != 0 ||
        (memcmp(head + 8, "AIFF", 4) != 0 && memcmp(head + 8, "AIFC", 4) != 0))
        return -1;
    char ignored[256];
    int64_t at = 12;
    while (at + 8 <= input->size) {
        /* The 8-byte chunk header and 6 bytes of body: in COMM, two of channels, then the scan
           count at offset 10. */
        unsigned char chunk[14];
        if (seekInput(input, at, ignored, sizeof ignored) != 0 ||
            readInput(input, chunk, sizeof chunk, ignored, sizeof ignored) < 14)
            return -1;
        const uint32_t length = big32(chunk + 4);
        if (memcmp(chunk, "COMM", 4) == 0)
            return length >= 6 ? (int64_t)big32(chunk + 10) : -1;
        /* Bodies are padded to even length: one of 5 bytes advances by 8 + 5 + 1 = 14. */
        at += 8 + (int64_t)length + (length & 1);
    }
    return -1;
}
