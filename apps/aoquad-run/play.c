/* aoquad-run play: reads a sound file or a pipe and plays it through the
 * host interface, whose functions it resolves by name in the loaded
 * library. */
#include "play.h"

#include "play_host.h"
#include "play_loop.h"
#include "play_options.h"
#include "play_signals.h"
#include "play_stream.h"
#include "sound_file.h"

#include <stdio.h>

/* The scans read and written at a time unless --block says: about 0.1 s. */
static int64_t blockScans(const PlayOptions *options, double rate)
{
    if (options->block > 0)
        return options->block;
    const double tenth = rate / 10.0;
    return tenth < 64.0 ? 64 : tenth > 131072.0 ? 131072 : (int64_t)tenth;
}

/* Opens the outputs and plays the sound, read and checked before as far
 * as its mode wants. Returns the exit status. */
static int playOn(const Host *host, const PlayOptions *options, SoundFile *sound,
                  const SoundInfo *info, double rate)
{
    const SampleRule rule = {options->gain, options->minVolts, options->maxVolts};
    const int looped = options->loop || options->repeats > 0;
    Waveform waveform;
    Block block;
    int64_t total = info->frames;
    int result;
    if (looped) {
        result = loadWaveform(sound, info, &rule, rate, &waveform);
    } else if (allocateBlock(&block, blockScans(options, rate)) != 0) {
        fprintf(stderr, "aoquad-run: not enough memory for a block of %lld scans\n",
                (long long)blockScans(options, rate));
        return 1;
    } else {
        /* A regular file is read whole first: nothing plays when a value is
         * out of range. A pipe is checked as it plays. */
        result = info->rereadable ? checkWholeSound(sound, info, &rule, &block, rate, &total) : 0;
    }
    aoquad_outputs *outputs = NULL;
    Warning opened = {0, ""};
    if (result == 0) {
        const int32 status =
            host->open(options->device, options->minVolts, options->maxVolts, &outputs);
        keepWarning(host, &opened, status);
        if (status < 0) {
            report(host, "");
            result = 1;
        } else if (stopSignal) {
            result = stoppedEarly();
        } else if (looped) {
            result = loopWaveform(host, outputs, &opened, info, &waveform, rate,
                                  options->loop ? 0 : options->repeats);
        } else {
            result = streamSound(host, outputs, &opened, sound, info, &rule, &block, rate,
                                 total);
        }
    }
    if (outputs != NULL && host->close(outputs) < 0 && result == 0) {
        report(host, "");
        result = 1;
    }
    freeBlock(looped ? &waveform.block : &block);
    return result;
}

int runPlay(int argc, char **argv, FunctionFinder find)
{
    /* Before anything slow, so that a stop at any moment ends cleanly. */
    catchStopSignals();
    PlayOptions options;
    int usage = parsePlayOptions(argc, argv, &options);
    if (usage != 0)
        return usage;
    if (options.help) {
        printPlayUsage(stdout);
        return 0;
    }
    Host host;
    if (!resolveHost(&host, find))
        return 1;
    char error[1024];
    SoundInfo info;
    SoundFile *sound = openSound(options.file, &stopSignal, &info, error, sizeof error);
    if (sound == NULL) {
        if (stopSignal)
            return stoppedEarly();
        fprintf(stderr, "aoquad-run: %s\n", error);
        return 1;
    }
    const double rate = options.rateGiven ? options.rate : (double)info.rate;
    const int result = playOn(&host, &options, sound, &info, rate);
    closeSound(sound);
    return result;
}
