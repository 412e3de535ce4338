/* What an AIFF file's header declares that libsndfile does not tell: the
 * length of a file cut short (it reports the scans present), and a rate of
 * 0 (which it reads as 1 scan/s). */
#ifndef AOQUAD_RUN_SOUND_FILE_AIFF_H
#define AOQUAD_RUN_SOUND_FILE_AIFF_H

#include "sound_input.h"

#include <stdint.h>

typedef struct AiffCommon {
    int64_t scans;  /* the scans it declares */
    int rateIsZero; /* its rate is 0 scans/s */
} AiffCommon;

/* Reads the COMM chunk of a regular file whose first 12 bytes are `head`;
 * 0, or -1 when it is not AIFF or AIFF-C or has no COMM chunk. */
int readAiffCommon(SoundInput *input, const unsigned char head[12], AiffCommon *common);

#endif
