/*
 * Turns the arguments of the play command into a PlayOptions and refuses combinations that cannot
 * be played. parsePlayOptions sets the defaults, walks the arguments once and tests the
 * combinations afterwards, so the order of options does not matter. Each value passes through
 * optionValue, which may move the loop's index on, and then through a strict number parser or a
 * test for emptiness. The texts and file names stored are pointers into argv, which must outlive
 * the options; only the array of file pointers is allocated. A malformed line prints the usage on
 * stderr and gives 2.
 */
#include "play_options.h"

#include "sound_file.h"

#include <errno.h>
#include <float.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

void printPlayUsage(FILE *to)
{
    fprintf(to,
            "usage: aoquad-run play [--rate R] [--volts MIN,MAX] [--gain G]\n"
            "                       [--device NAME | --channels LIST] [--trigger TERMINAL]\n"
            "                       [--zero-after] [--block N] [--loop | --repeat N]\n"
            "                       [--gap SECONDS] [--onsets FILE.csv] FILE...\n"
            "Plays a sound file (WAV, FLAC, AIFF, ...) on the outputs ao0 to ao3, or on\n"
            "those of --channels, one channel each, as it reads it; outputs the file has\n"
            "no channel for hold 0 V. Several files play back to back in one generation\n"
            "(of one rate and channel count).\n"
            "FILE - is standard input: a pipe carries a WAV of integer or float samples.\n"
            "Samples are volts: float files as they are, integer files scaled to -1..1.\n"
            "  --rate R         scans per second (default: the file's rate)\n"
            "  --volts MIN,MAX  the outputs' range (default: -10,10)\n"
            "  --gain G         multiplies every sample by G (default: 1)\n"
            "  --device NAME    the chassis whose module in slot 1 plays (default: the\n"
            "                   library's)\n"
            "  --channels LIST  the outputs, the driver's list of physical channels\n"
            "                   (cDAQ1Mod2/ao0:15, Dev1/ao0:1, ...): channel i of the file\n"
            "                   plays on the list's output i, all of them in step\n"
            "  --trigger TERMINAL\n"
            "                   waits for a rising edge on TERMINAL (/cDAQ1/PFI0, say)\n"
            "                   before it plays\n"
            "  --zero-after     sets every output to 0 V once the playback has ended,\n"
            "                   however it ended\n"
            "  --block N        scans read and written at a time (default: about 0.1 s)\n"
            "  --loop           plays the file over and over until stopped\n"
            "  --repeat N       plays the file N times without a gap\n"
            "                   (--loop and --repeat hold at most %d scans, %d MiB, of\n"
            "                   one file)\n"
            "  --gap SECONDS    0 V for SECONDS between two files (default: 0)\n"
            "  --onsets FILE.csv\n"
            "                   writes where and when each file began: a row of\n"
            "                   file,onset_scan,onset_seconds,scans_played for each\n"
            "Ctrl+C or SIGTERM stops the playback; the exit status is then 130 or 143.\n",
            kLoopScansMax, kLoopMiB);
}

/* Accepts the text only when strtod uses all of it: "48000" passes, while "", "48k", "inf" and
   "1e400" do not. *value is written even when the text is refused. */
static int parseNumber(const char *text, double *value)
{
    char *end;
    errno = 0;
    *value = strtod(text, &end);
    /* strtod says ERANGE for a value too small for a normal double too
     * (1e-320): that one is taken as it comes, an overflow is refused. */
    const int overflow = errno == ERANGE && fabs(*value) > DBL_MIN;
    return end != text && *end == '\0' && !overflow && isfinite(*value);
}

static int parseVolts(const char *text, PlayOptions *options)
{
    const char *comma = strchr(text, ',');
    /* MIN must leave room for its terminator in low, so it has at most 63 characters. */
    if (comma == NULL || (size_t)(comma - text) >= 64)
        return 0;
    char low[64];
    memcpy(low, text, (size_t)(comma - text));
    low[comma - text] = '\0';
    /* A second comma is refused here: for "1,2,3" the rest is "2,3", which is not a number as a
       whole. */
    return parseNumber(low, &options->minVolts) && parseNumber(comma + 1, &options->maxVolts);
}

/* Both bounds are inclusive, and *count is left alone when the text is refused. */
static int parseCount(const char *text, long long least, long long most, long long *count)
{
    char *end;
    /* strtoll leaves errno as it was on success, so an old ERANGE would otherwise refuse a good
       number. */
    errno = 0;
    long long value = strtoll(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || value < least || value > most)
        return 0;
    *count = value;
    return 1;
}

/* The value of an option given as "--name VALUE" or "--name=VALUE". */
static const char *optionValue(const char *name, int argc, char **argv, int *i)
{
    size_t length = strlen(name);
    if (strncmp(argv[*i], name, length) != 0)
        return NULL;
    /* "--rate=48000" gives "48000", and "--rate=" gives an empty value, which the caller's own
       test refuses. */
    if (argv[*i][length] == '=')
        return argv[*i] + length + 1;
    /* A longer name with the same beginning, such as "--rates" for "--rate", is no match. */
    if (argv[*i][length] != '\0')
        return NULL;
    /* An empty text rather than NULL: the option did match, so the caller can name what it lacks
       instead of calling it unknown. */
    if (*i + 1 >= argc)
        return "";
    /* Moves the caller's loop past the value, so that it is not read as a file or an option. Its
       first character does not matter, which lets "--volts -10,10" work. */
    return argv[++*i];
}

static int malformed(const char *what, const char *text)
{
    fprintf(stderr, "aoquad-run play: %s: '%s'\n", what, text);
    printPlayUsage(stderr);
    return 2;
}

/* Whether the option of `arg` ("--name" or "--name=VALUE") came before,
 * among the `count` option arguments in `given`. Each option is taken
 * once: a second one would silently win, or mean nothing. */
static int givenBefore(const char *arg, const char *const *given, int count)
{
    /* Only the part before "=" is compared, with its length, so "--rate=8000" and "--rate" count
       as the same option. */
    const size_t length = strcspn(arg, "=");
    for (int i = 0; i < count; ++i)
        if (strcspn(given[i], "=") == length && strncmp(given[i], arg, length) == 0)
            return 1;
    return 0;
}

int64_t playBlockScans(const PlayOptions *options, double rate)
{
    /* An explicit --block is taken as it is, outside the limits below too; --block 0 means the
       default. */
    if (options->block > 0)
        return options->block;
    const double tenth = rate / 10.0;
    /* 48000 scans/s give 4800 scans; 500 give 50, raised to 64; 2000000 give 200000, lowered to
       131072. The limits are applied before the cast, so the result fits. */
    return tenth < 64.0 ? 64 : tenth > 131072.0 ? 131072 : (int64_t)tenth;
}

void freePlayOptions(PlayOptions *options)
{
    /* The array alone is freed, since the names belong to argv. The NULL makes a second call
       harmless. */
    free((void *)options->files);
    options->files = NULL;
}

int parsePlayOptions(int argc, char **argv, PlayOptions *options)
{
    memset(options, 0, sizeof *options);
    options->minVolts = -10.0;
    options->maxVolts = 10.0;
    options->gain = 1.0;
    /* One place per argument is enough, as each argument adds at most one file. The array stays
       allocated on the error returns below, for freePlayOptions. */
    options->files = malloc((size_t)(argc > 0 ? argc : 1) * sizeof *options->files);
    if (options->files == NULL) {
        fprintf(stderr, "aoquad-run play: not enough memory for the command line\n");
        return 1;
    }
    long long count;
    int files = 0, onlyFiles = 0, optionCount = 0;
    /* The option arguments so far; far more than there are options. */
    const char *given[64];
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        const char *value;
        /* A bare "--" and whatever follows it are left out of this test, so a file named twice
           after it is no repeated option. */
        if (!onlyFiles && strncmp(arg, "--", 2) == 0 && arg[2] != '\0') {
            if (givenBefore(arg, given, optionCount))
                return malformed("an option given twice", arg);
            if (optionCount < (int)(sizeof given / sizeof given[0]))
                given[optionCount++] = arg;
        }
        /* A lone "-" is a file (standard input), and so is an argument after "--" even when it
           starts with a dash. */
        if (onlyFiles || arg[0] != '-' || arg[1] == '\0') {
            if (files == 0)
                options->file = arg;
            options->files[files++] = arg;
        } else if (strcmp(arg, "--") == 0) {
            onlyFiles = 1;
        } else if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
            /* Returns at once, without the tests after the loop and with fileCount still 0, so a
               caller has to look at help before the files. */
            options->help = 1;
            return 0;
        } else if ((value = optionValue("--rate", argc, argv, &i)) != NULL) {
            if (!parseNumber(value, &options->rate))
                return malformed("--rate takes a number of scans per second", value);
            options->rateGiven = 1;
        } else if ((value = optionValue("--volts", argc, argv, &i)) != NULL) {
            if (!parseVolts(value, options))
                return malformed("--volts takes two numbers, MIN,MAX", value);
            /* Equal limits are refused as well: "5,5" is an empty range. */
            if (!(options->minVolts < options->maxVolts))
                return malformed("--volts takes MIN below MAX; this range is reversed or empty",
                                 value);
        } else if ((value = optionValue("--device", argc, argv, &i)) != NULL) {
            if (*value == '\0')
                return malformed("--device takes a device name", value);
            options->device = value;
        } else if ((value = optionValue("--channels", argc, argv, &i)) != NULL) {
            if (*value == '\0')
                return malformed("--channels takes a list of channels", value);
            options->channels = value;
        } else if ((value = optionValue("--trigger", argc, argv, &i)) != NULL) {
            if (*value == '\0')
                return malformed("--trigger takes a terminal", value);
            options->trigger = value;
        } else if (strcmp(arg, "--zero-after") == 0) {
            /* Compared as a whole, so "--zero-after=1" ends up as an unknown option; --loop is
               matched in the same way. */
            options->zeroAfter = 1;
        } else if ((value = optionValue("--block", argc, argv, &i)) != NULL) {
            /* The upper bound is what makes the cast to int32_t below lossless. */
            if (!parseCount(value, 0, INT32_MAX, &count))
                return malformed("--block takes a whole number of scans", value);
            options->block = (int32_t)count;
        } else if ((value = optionValue("--gain", argc, argv, &i)) != NULL) {
            if (!parseNumber(value, &options->gain))
                return malformed("--gain takes a number", value);
        } else if ((value = optionValue("--repeat", argc, argv, &i)) != NULL) {
            /* The least is 1, which leaves repeats == 0 to mean that --repeat was not given; the
               tests after the loop rely on it. */
            if (!parseCount(value, 1, INT64_MAX, &count))
                return malformed("--repeat takes a whole number of times, 1 or more", value);
            options->repeats = count;
        } else if (strcmp(arg, "--loop") == 0) {
            options->loop = 1;
        } else if ((value = optionValue("--gap", argc, argv, &i)) != NULL) {
            if (!parseNumber(value, &options->gap) || options->gap < 0)
                return malformed("--gap takes a number of seconds, 0 or more", value);
        } else if ((value = optionValue("--onsets", argc, argv, &i)) != NULL) {
            if (*value == '\0')
                return malformed("--onsets takes the name of a file", value);
            options->onsets = value;
        } else {
            return malformed("unknown option", arg);
        }
    }
    /* When both pairs are present, only the first is named. */
    const char *excluded = options->loop && options->repeats > 0 ? "--loop and --repeat"
                           : options->device != NULL && options->channels != NULL
                               ? "--device and --channels"
                               : NULL;
    if (excluded != NULL) {
        fprintf(stderr, "aoquad-run play: %s exclude each other\n", excluded);
        printPlayUsage(stderr);
        return 2;
    }
    options->fileCount = files;
    /* "-" counts as standard input wherever it stands, after "--" too. */
    int piped = 0;
    for (int f = 0; f < files; ++f)
        piped |= strcmp(options->files[f], "-") == 0;
    /* Playing several files, or writing onsets, opens each file anew for its header, its check and
       its playback, which a pipe cannot give. So "a.wav -" is refused, while "-" alone is
       accepted, with --loop too. */
    const char *refused = files == 0 ? "no sound file named"
                          : files > 1 && (options->loop || options->repeats > 0)
                              ? "--loop and --repeat play one sound file, not several"
                          : (files > 1 || options->onsets != NULL) && piped
                              ? "standard input plays alone, without --onsets: it cannot be "
                                "checked before it plays"
                              : NULL;
    if (refused != NULL) {
        fprintf(stderr, "aoquad-run play: %s\n", refused);
        printPlayUsage(stderr);
        return 2;
    }
    return 0;
}
