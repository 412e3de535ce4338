/*
 * Opens the outputs a playback writes to and prepares them: first the open itself, then the names,
 * then the optional trigger and zero-after settings. The labels point into the names buffer of the
 * same OutputList, so that structure must stay in place for as long as messages use them.
 */
#include "play_outputs.h"

#include <string.h>

/* The names as the driver lists them ("cDAQ1Mod2/ao0, cDAQ1Mod2/ao1"), and
 * the labels made of them. */
static int learnNames(const Host *host, OutputList *outputs)
{
    int32 count = 0;
    if (host->channels(outputs->handle, &count, outputs->names, (int32)sizeof outputs->names) <
            0 ||
        count < 1 || count > kMaxChannels) {
        report(host, "");
        return 1;
    }
    outputs->count = (int)count;
    char *name = outputs->names;
    for (int c = 0; c < outputs->count; ++c) {
        char *end = strstr(name, ", ");
        if (end != NULL)
            *end = '\0';
        outputs->labels[c] = name;
        /* If the text holds fewer names than count, the remaining labels are empty strings, not
           stray pointers. */
        name = end != NULL ? end + 2 : name + strlen(name);
    }
    for (int c = 0; c < outputs->count; ++c) {
        const char *slash = strrchr(outputs->labels[c], '/');
        const char *shortName = slash != NULL ? slash + 1 : outputs->labels[c];
        int unique = 1;
        /* cDAQ1Mod2/ao0, cDAQ1Mod3/ao0 and cDAQ1Mod2/ao1 keep the first two whole and shorten the
           third to "ao1". Labels already shortened have no slash and compare as they are, so the
           order of shortening changes nothing. */
        for (int other = 0; other < outputs->count && unique; ++other) {
            const char *its = strrchr(outputs->labels[other], '/');
            unique = other == c || strcmp(its != NULL ? its + 1 : outputs->labels[other],
                                          shortName) != 0;
        }
        if (unique)
            outputs->labels[c] = shortName;
    }
    return 0;
}

static int configure(const Host *host, const OutputList *outputs, const char *name,
                     const char *value)
{
    if (host->configure(outputs->handle, name, value) >= 0)
        return 0;
    report(host, "");
    return 1;
}

int openOutputs(const Host *host, const PlayOptions *options, OutputList *outputs,
                Warning *opened)
{
    /* Set before the open, so that a caller can tell by NULL that there is nothing to close. */
    outputs->handle = NULL;
    const int32 status =
        options->channels != NULL
            ? host->openChannels(options->channels, options->minVolts, options->maxVolts,
                                 &outputs->handle)
            : host->open(options->device, options->minVolts, options->maxVolts,
                         &outputs->handle);
    keepWarning(host, opened, status);
    if (status < 0) {
        report(host, "");
        return 1;
    }
    if (learnNames(host, outputs) != 0)
        return 1;
    if (options->trigger != NULL && configure(host, outputs, "start_trigger", options->trigger))
        return 1;
    if (options->zeroAfter && configure(host, outputs, "after_playback", "zero"))
        return 1;
    return 0;
}
