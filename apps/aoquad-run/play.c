/* aoquad-run play: reads a sound file and plays it through the host
 * interface, whose functions it resolves by name in the loaded library. */
#if !defined(_WIN32) && !defined(_POSIX_C_SOURCE)
#define _POSIX_C_SOURCE 200809L /* sigaction, fileno */
#endif
#include "play.h"

#include "aoquad_host.h"
#include "play_options.h"
#include "sound_file.h"

#include <signal.h>
#include <stdio.h>
#include <string.h>

#if defined(_WIN32)
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

typedef int32(AOQUAD_CALL *OpenFunction)(const char *, float64, float64, aoquad_outputs **);
typedef int32(AOQUAD_CALL *StartFunction)(aoquad_outputs *, const float64 *, const float64 *,
                                          const float64 *, const float64 *, int64, float64, int32);
typedef int32(AOQUAD_CALL *WaitFunction)(aoquad_outputs *, float64);
typedef int32(AOQUAD_CALL *ProgressFunction)(aoquad_outputs *, int64 *);
typedef int32(AOQUAD_CALL *HandleFunction)(aoquad_outputs *);
typedef int32(AOQUAD_CALL *TextFunction)(char *, int32);

typedef struct Host {
    OpenFunction open;
    StartFunction start;
    WaitFunction wait;
    ProgressFunction progress;
    HandleFunction abort, close;
    TextFunction lastError;
} Host;

/* How long one wait lasts before Ctrl+C and the progress line are looked at. */
static const double kPollSeconds = 0.05;
static const int kInterrupted = 130;

static volatile sig_atomic_t interrupted = 0;

static void onInterrupt(int signalNumber)
{
    (void)signalNumber;
    interrupted = 1;
}

static void catchInterrupt(void)
{
#if defined(_WIN32)
    signal(SIGINT, onInterrupt);
#else
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, NULL);
#endif
}

static int resolve(void **slot, const char *name, FunctionFinder find)
{
    void *address = find(name);
    memcpy(slot, &address, sizeof address);
    return address != NULL;
}

static int resolveHost(Host *host, FunctionFinder find)
{
    return resolve((void **)&host->open, "aoquad_outputs_open", find) &&
           resolve((void **)&host->start, "aoquad_outputs_start", find) &&
           resolve((void **)&host->wait, "aoquad_outputs_wait", find) &&
           resolve((void **)&host->progress, "aoquad_outputs_progress", find) &&
           resolve((void **)&host->abort, "aoquad_outputs_abort", find) &&
           resolve((void **)&host->close, "aoquad_outputs_close", find) &&
           resolve((void **)&host->lastError, "aoquad_last_error", find);
}

/* The library's last error or warning as one line on stderr: what it was
 * doing, ": ", then the driver's lines joined by single spaces. */
static void report(const Host *host, const char *prefix)
{
    char text[4096];
    text[0] = '\0';
    host->lastError(text, (int32)sizeof text);
    fprintf(stderr, "aoquad-run: %s", prefix);
    int firstLineEnded = 0, colonWritten = 0, spaceDue = 0, written = 0;
    for (const char *c = text; *c != '\0'; ++c) {
        if (*c == '\n' || *c == '\r') {
            firstLineEnded = 1;
            spaceDue = 1;
        } else if (*c == ' ' || *c == '\t') {
            spaceDue = 1;
        } else {
            if (spaceDue && written) {
                fputs(firstLineEnded && !colonWritten ? ": " : " ", stderr);
                colonWritten = firstLineEnded;
            }
            spaceDue = 0;
            written = 1;
            fputc(*c, stderr);
        }
    }
    fputc('\n', stderr);
}

static void showProgress(const Host *host, aoquad_outputs *outputs, const Sound *sound,
                         double rate)
{
    int64 generated = 0;
    host->progress(outputs, &generated);
    printf("\r%8.1f s / %.1f s, %lld / %lld scans", (double)generated / rate,
           (double)sound->frames / rate, (long long)generated, (long long)sound->frames);
    fflush(stdout);
}

/* Starts the playback and waits for it, polling so that Ctrl+C and the
 * progress line are served; returns the exit status. */
static int playSound(const Host *host, aoquad_outputs *outputs, const Sound *sound,
                     const PlayOptions *options, double rate)
{
    int32 status = host->start(outputs, sound->channels[0], sound->channels[1], sound->channels[2],
                               sound->channels[3], sound->frames, rate, options->block);
    if (status < 0) {
        report(host, "");
        return 1;
    }
    const int progress = isatty(fileno(stdout));
    int32 warning = status;
    for (;;) {
        if (interrupted) {
            host->abort(outputs);
            host->wait(outputs, -1.0);
            break;
        }
        status = host->wait(outputs, kPollSeconds);
        if (progress)
            showProgress(host, outputs, sound, rate);
        if (status != AOQUAD_ERROR_TIMED_OUT)
            break;
    }
    if (progress)
        printf("\n");
    if (interrupted) {
        fprintf(stderr, "aoquad-run: interrupted, the playback was stopped\n");
        return kInterrupted;
    }
    if (status < 0) {
        report(host, "");
        return 1;
    }
    if (status > 0 || warning > 0)
        report(host, "warning: ");
    return 0;
}

int runPlay(int argc, char **argv, FunctionFinder find)
{
    /* Before anything slow, so that Ctrl+C at any moment stops cleanly. */
    catchInterrupt();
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
    Sound sound;
    char error[1024];
    if (readSound(options.file, &sound, error, sizeof error, &interrupted) != 0) {
        fprintf(stderr, "aoquad-run: %s\n", error);
        return 1;
    }
    int result = kInterrupted;
    aoquad_outputs *outputs = NULL;
    if (!interrupted) {
        double rate = options.rateGiven ? options.rate : (double)sound.rate;
        if (host.open(options.device, options.minVolts, options.maxVolts, &outputs) < 0) {
            report(&host, "");
            result = 1;
        } else if (!interrupted) {
            result = playSound(&host, outputs, &sound, &options, rate);
        }
    }
    if (outputs != NULL && host.close(outputs) < 0 && result == 0) {
        report(&host, "");
        result = 1;
    }
    freeSound(&sound);
    return result;
}
