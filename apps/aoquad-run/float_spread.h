/* Spreading interleaved little-endian float samples over one array of
 * doubles per channel, taking their span on the way: the one pass over a
 * float WAV's samples as they play. */
#ifndef AOQUAD_RUN_FLOAT_SPREAD_H
#define AOQUAD_RUN_FLOAT_SPREAD_H

#include "sample_span.h"

#include <stdint.h>

/* Whether spreadFloat32 takes `channels` channels: groups of four, on a
 * processor with SSE2. */
int spreadsFloat32(int channels);

/* out[c][i] = sample c of scan i, for `scans` scans of `channels` floats;
 * *span: the span of all of them. */
void spreadFloat32(const unsigned char *bytes, int64_t scans, int channels, double *const *out,
                   SampleSpan *span);

#endif
