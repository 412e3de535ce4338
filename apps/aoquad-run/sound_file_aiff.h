/* The length an AIFF file's header declares, which libsndfile does not
 * tell for a file cut short (it reports the scans present). */
#ifndef AOQUAD_RUN_SOUND_FILE_AIFF_H
#define AOQUAD_RUN_SOUND_FILE_AIFF_H

#include "sound_input.h"

#include <stdint.h>

/* The scans its COMM chunk declares, for a regular file whose first 12
 * bytes are `head`; -1 when it is not AIFF or AIFF-C or declares none. */
int64_t aiffDeclaredScans(SoundInput *input, const unsigned char head[12]);

#endif
