/*
 * Connects the player to the library: one table of function pointers filled by name, through which
 * the rest of the code here calls the driver. Error and warning texts are fetched from the library
 * and flattened to one stderr line. A Playback carries the state of a run: the wait loop polls the
 * library in short slices, and between slices redraws the progress line and looks at the stop
 * signal. The table has to be resolved before anything else here that takes a Host or a Playback
 * is used.
 */
#if !defined(_WIN32) && !defined(_POSIX_C_SOURCE)
#define _POSIX_C_SOURCE 200809L /* clock_gettime */
#endif
#include "play_host.h"

#include "play_signals.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#if defined(_WIN32)
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

/* Copies the address as bytes, because ISO C defines no conversion from an object pointer to a
   function pointer. A missing function leaves a null slot and returns 0. */
static int resolve(void *slot, size_t slotSize, const char *name, FunctionFinder find)
{
    void *address = find(name);
    memcpy(slot, &address, slotSize < sizeof address ? slotSize : sizeof address);
    return address != NULL;
}

#define RESOLVE(field, name) resolve(&host->field, sizeof host->field, name, find)

int resolveHost(Host *host, FunctionFinder find)
{
    /* The chain stops at the first missing name, so find complains about one function only and the
       later fields stay unset: after a 0 the table must not be used. */
    return RESOLVE(open, "aoquad_outputs_open") &&
           RESOLVE(openChannels, "aoquad_outputs_open_channels") &&
           RESOLVE(channels, "aoquad_outputs_channels") &&
           RESOLVE(configure, "aoquad_outputs_configure") &&
           RESOLVE(loopN, "aoquad_outputs_loop_n") &&
           RESOLVE(streamBegin, "aoquad_outputs_stream_begin") &&
           RESOLVE(streamWriteN, "aoquad_outputs_stream_write_n") &&
           RESOLVE(streamEnd, "aoquad_outputs_stream_end") &&
           RESOLVE(actualRate, "aoquad_outputs_actual_rate") &&
           RESOLVE(wait, "aoquad_outputs_wait") && RESOLVE(progress, "aoquad_outputs_progress") &&
           RESOLVE(abort, "aoquad_outputs_abort") && RESOLVE(close, "aoquad_outputs_close") &&
           RESOLVE(lastError, "aoquad_last_error");
}

void report(const Host *host, const char *prefix)
{
    char text[4096];
    /* Keeps the text a valid empty string should the call write nothing. */
    text[0] = '\0';
    host->lastError(text, (int32)sizeof text);
    reportText(prefix, text);
}

/* Holds each run of blanks and line breaks back until a visible character follows, so trailing
   ones vanish. The first gap containing or following a line break becomes ": ", the others one
   space: "Open\n\nbad  name\nx" prints as "Open: bad name x". */
void reportText(const char *prefix, const char *text)
{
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

void keepWarning(const Host *host, Warning *warning, int32 status)
{
    if (status <= 0 || warning->status > 0)
        return;
    warning->status = status;
    warning->text[0] = '\0';
    /* Fetched at once, since a later call may replace the library's last text. */
    host->lastError(warning->text, (int32)sizeof warning->text);
}

void sayStarted(const Playback *playback, const PlaySettings *settings)
{
    float64 actual = 0;
    const int known = playback->host->actualRate(playback->outputs, &actual) == 0 && actual > 0;
    const double off = actual > playback->rate ? actual - playback->rate : playback->rate - actual;
    /* The tolerance is relative: at 100000 scans/s, a difference above 0.1 is reported. */
    if (known && off > playback->rate * 1e-6)
        fprintf(stderr,
                "aoquad-run: the sample clock runs at %.9g scans/s, the nearest it makes to "
                "%s %.9g scans/s\n",
                actual, settings->rateGiven ? "--rate's" : "the file's", playback->rate);
    if (settings->trigger != NULL)
        fprintf(stderr, "aoquad-run: waiting for a rising edge on %s\n", settings->trigger);
}

void noteWarning(Playback *playback, int32 status)
{
    keepWarning(playback->host, &playback->warning, status);
}

void reportWarning(const Playback *playback)
{
    if (playback->warning.status > 0)
        reportText("warning: ", playback->warning.text);
}

/* Only differences between two results mean anything. The Windows runtime's clock() counts elapsed
   time, not processor time. */
static double secondsNow(void)
{
#if defined(_WIN32)
    return (double)clock() / CLOCKS_PER_SEC;
#else
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + now.tv_nsec * 1e-9;
#endif
}

int showsProgress(void) { return isatty(fileno(stdout)); }

void showProgress(Playback *playback, int now)
{
    if (!playback->showProgress)
        return;
    const double at = secondsNow();
    if (!now && at - playback->shownAt < 0.1)
        return;
    playback->shownAt = at;
    int64 generated = 0;
    playback->host->progress(playback->outputs, &generated);
    const double rate = playback->rate;
    if (playback->total >= 0)
        printf("\r%8.1f s / %.1f s, %lld / %lld scans", (double)generated / rate,
               (double)playback->total / rate, (long long)generated, (long long)playback->total);
    else
        printf("\r%8.1f s, %lld scans", (double)generated / rate, (long long)generated);
    /* With a length of 1000, scan 1000 still belongs to pass 1 (999 / 1000 + 1) and scan 1001
       starts pass 2. */
    if (playback->length > 0 && generated > 0)
        printf(", pass %lld", (long long)((generated - 1) / playback->length + 1));
    /* The line ends without a newline, so line buffering alone would hold it back. */
    fflush(stdout);
}

int32 awaitPlayback(Playback *playback)
{
    for (;;) {
        /* Checked before every slice, so a stop waits for at most about one slice. The wait after
           the abort collects the final status. */
        if (stopSignal) {
            playback->host->abort(playback->outputs);
            return playback->host->wait(playback->outputs, -1.0);
        }
        const int32 status = playback->host->wait(playback->outputs, kPollSeconds);
        showProgress(playback, 0);
        /* A timeout only means the slice ran out; any other status, error or success, is final. */
        if (status != AOQUAD_ERROR_TIMED_OUT) {
            noteWarning(playback, status);
            return status;
        }
    }
}

int finishPlayback(Playback *playback)
{
    if (playback->showProgress) {
        /* Forced, as the 0.1 s limit could otherwise leave outdated counts on the last line. */
        showProgress(playback, 1);
        printf("\n");
    }
    if (!stopSignal)
        return 0;
    fprintf(stderr, "aoquad-run: %s, the playback was stopped\n",
            stopSignal == SIGTERM ? "terminated" : "interrupted");
    return stoppedStatus();
}

int stoppedEarly(void)
{
    fprintf(stderr, "aoquad-run: %s, nothing was played\n",
            stopSignal == SIGTERM ? "terminated" : "interrupted");
    return stoppedStatus();
}
