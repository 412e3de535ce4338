/* aoquad-run play: reads a sound file or a pipe and plays it through the
 * host interface, whose functions it resolves by name in the loaded
 * library. */
#include "play.h"

#include "play_host.h"
#include "play_loop.h"
#include "play_options.h"
#include "play_outputs.h"
#include "play_schedule.h"
#include "play_signals.h"
#include "play_stream.h"
#include "sound_file.h"

#include <stdio.h>

/* Plays the sound on the opened outputs, read and checked before as far as
 * its mode wants. Returns the exit status. */
static int playSound(const Host *host, const PlayOptions *options, const OutputList *outputs,
                     const Warning *opened, SoundFile *sound, const SoundInfo *info,
                     double rate)
{
    const SampleRule rule = {options->gain, options->minVolts, options->maxVolts,
                             outputs->labels};
    const PlaySettings settings = {options->trigger, options->rateGiven};
    const int looped = options->loop || options->repeats > 0;
    if (info->channels > outputs->count) {
        fprintf(stderr, "aoquad-run: %s: %d channels, but there are only %d outputs%s%s\n",
                info->name, info->channels, outputs->count, options->channels ? " in " : "",
                options->channels ? options->channels : "");
        return 1;
    }
    if (stopSignal)
        return stoppedEarly();
    Waveform waveform;
    Block block;
    int64_t total = info->frames;
    int result;
    if (looped) {
        result = loadWaveform(sound, info, &rule, rate, outputs->count, &waveform);
        if (result == 0)
            result = loopWaveform(host, outputs->handle, opened, &settings, info, &waveform,
                                  rate, options->loop ? 0 : options->repeats);
        freeBlock(&waveform.block);
        return result;
    }
    if (allocateBlock(&block, playBlockScans(options, rate), info->channels, outputs->count) != 0) {
        fprintf(stderr, "aoquad-run: not enough memory for a block of %lld scans\n",
                (long long)playBlockScans(options, rate));
        return 1;
    }
    /* A regular file is read whole first: nothing plays when a value is out
     * of range. A pipe is checked as it plays. */
    result = info->rereadable ? checkWholeSound(sound, info, &rule, &block, rate, 2, &total) : 0;
    if (result == 0)
        result = streamSound(host, outputs->handle, opened, &settings, sound, info, &rule, &block,
                             rate, total);
    freeBlock(&block);
    return result;
}

/* Opens the outputs, plays the sound on them and closes them. Returns the
 * exit status. */
static int playOn(const Host *host, const PlayOptions *options, SoundFile *sound,
                  const SoundInfo *info, double rate)
{
    /* Large: the names of up to 256 outputs. */
    static OutputList outputs;
    Warning opened = {0, ""};
    int result = openOutputs(host, options, &outputs, &opened);
    if (result == 0)
        result = playSound(host, options, &outputs, &opened, sound, info, rate);
    if (outputs.handle != NULL && host->close(outputs.handle) < 0 && result == 0) {
        report(host, "");
        result = 1;
    }
    return result;
}

int runPlay(int argc, char **argv, FunctionFinder find)
{
    /* Before anything slow, so that a stop at any moment ends cleanly. */
    catchStopSignals();
    PlayOptions options;
    int usage = parsePlayOptions(argc, argv, &options);
    if (usage != 0 || options.help) {
        if (options.help)
            printPlayUsage(stdout);
        freePlayOptions(&options);
        return usage;
    }
    Host host;
    if (!resolveHost(&host, find)) {
        freePlayOptions(&options);
        return 1;
    }
    /* Several files, or their onsets: one schedule of them all. */
    if (options.fileCount > 1 || options.onsets != NULL) {
        const int result = playFiles(&host, &options, find);
        freePlayOptions(&options);
        return result;
    }
    char error[1024];
    SoundInfo info;
    SoundFile *sound = openSound(options.file, &stopSignal, &info, error, sizeof error);
    if (sound == NULL) {
        freePlayOptions(&options);
        if (stopSignal)
            return stoppedEarly();
        fprintf(stderr, "aoquad-run: %s\n", error);
        return 1;
    }
    const double rate = options.rateGiven ? options.rate : (double)info.rate;
    const int result = playOn(&host, &options, sound, &info, rate);
    closeSound(sound);
    freePlayOptions(&options);
    return result;
}
