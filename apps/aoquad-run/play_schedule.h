/* aoquad-run play with several files, or with --onsets: the files back to
 * back as one schedule of the library, with --gap's 0 V between them, and
 * where and when each began. */
#ifndef AOQUAD_RUN_PLAY_SCHEDULE_H
#define AOQUAD_RUN_PLAY_SCHEDULE_H

#include "play.h"
#include "play_host.h"
#include "play_options.h"

/* Checks every file (rate, channels, range) before anything plays, then
 * plays them. Returns the exit status. */
int playFiles(const Host *host, const PlayOptions *options, FunctionFinder find);

#endif
