/* The check of a whole regular WAV file before it plays, on several
 * threads: each reads blocks of its samples where they lie and takes their
 * span, so that the check costs a fraction of one reading of the file. */
#ifndef AOQUAD_RUN_SOUND_SURVEY_H
#define AOQUAD_RUN_SOUND_SURVEY_H

#include "sound_file.h"

#include <stdint.h>

/* What the survey found. */
typedef struct Survey {
    int64_t scans;    /* the file's */
    int64_t badFirst; /* the first block with a value outside: its first scan, -1 none */
    int64_t badScans; /* and its scans */
} Survey;

/* Surveys a sound of soundRegion's: every value times gain against
 * [low, high]. Returns 0 with *survey, or -1 when it cannot tell (another
 * sound, a read that failed or came short, memory or a thread refused, a
 * stop signal): the sound is then to be read block by block. */
int surveyWholeFile(const SoundFile *sound, double gain, double low, double high,
                    Survey *survey);

#endif
