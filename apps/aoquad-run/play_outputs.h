/* The outputs of aoquad-run play: those of --device or --channels, opened
 * with --volts, with their names and the settings of --trigger and
 * --zero-after. */
#ifndef AOQUAD_RUN_PLAY_OUTPUTS_H
#define AOQUAD_RUN_PLAY_OUTPUTS_H

#include "play_host.h"
#include "play_options.h"
#include "sound_file.h"

typedef struct OutputList {
    aoquad_outputs *handle; /* NULL: not open */
    int count;
    /* How the messages name output c: its channel without the device
     * ("ao2") where that is unique among the outputs, else its whole name. */
    const char *labels[kMaxChannels];
    char names[kMaxChannels * 64]; /* the driver's names, split in place */
} OutputList;

/* Opens the outputs, learns their names and applies the settings; `opened`
 * keeps the open's warning. Returns 0, or 1 after saying why on stderr
 * (outputs->handle, when not NULL, is then still to be closed). */
int openOutputs(const Host *host, const PlayOptions *options, OutputList *outputs,
                Warning *opened);

#endif
