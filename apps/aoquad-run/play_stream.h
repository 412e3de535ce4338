/* Playing a sound as it is read: block by block through the library's
 * stream, so that a file or a pipe of any length needs a few blocks of
 * memory. */
#ifndef AOQUAD_RUN_PLAY_STREAM_H
#define AOQUAD_RUN_PLAY_STREAM_H

#include "play_host.h"
#include "play_samples.h"
#include "sound_file.h"

/* Reads a regular file once before it plays, so that nothing is played
 * when a value is out of range or it holds fewer than `least` scans (2
 * for a playback of its own, 1 for a schedule's); *scans is its length.
 * Rewinds it. Returns 0, or the exit status after saying why. */
int checkWholeSound(SoundFile *sound, const SoundInfo *info, const SampleRule *rule,
                    Block *block, double rate, int64_t least, int64_t *scans);

/* Streams the sound in blocks of block->scans; `total` is its length when
 * known (-1 otherwise). A value out of range ends the playback after the
 * scan before it. `opened` is the warning of the outputs' open, if one
 * came. Returns the exit status. */
int streamSound(const Host *host, aoquad_outputs *outputs, const Warning *opened,
                const PlaySettings *settings, SoundFile *sound, const SoundInfo *info,
                const SampleRule *rule, Block *block, double rate, int64_t total);

#endif
