/* --loop and --repeat: the whole file in memory (at most kLoopScansMax
 * scans), played over and over by the library's loop. */
#ifndef AOQUAD_RUN_PLAY_LOOP_H
#define AOQUAD_RUN_PLAY_LOOP_H

#include "play_host.h"
#include "play_samples.h"
#include "sound_file.h"

typedef struct Waveform {
    Block block; /* block.scans: its length */
    int truncated;
} Waveform;

/* Reads the whole sound, scaled and checked, for `count` outputs (those
 * beyond the sound's channels hold 0 V). Returns 0, or the exit status
 * after saying why (nothing is then played). */
int loadWaveform(SoundFile *sound, const SoundInfo *info, const SampleRule *rule, double rate,
                 int count, Waveform *waveform);

/* Plays it `repeats` times (0: until a stop signal); `opened` is the
 * warning of the outputs' open, if one came. Returns the exit status. */
int loopWaveform(const Host *host, aoquad_outputs *outputs, const Warning *opened,
                 const PlaySettings *settings, const SoundInfo *info, const Waveform *waveform,
                 double rate, int64_t repeats);

#endif
