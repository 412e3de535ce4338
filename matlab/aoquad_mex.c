/*
 * The gateway between the aoquad toolbox (+aoquad) and the library's host
 * interface. One C source for MATLAB's mex and Octave's mkoctfile --mex: it
 * uses only the C MEX functions both provide, and prints nothing except
 * through their error and warning functions.
 *
 *   aoquad_mex(command, ...)   called by the toolbox's classes only
 *
 * The toolbox refers to open outputs by a number (never a pointer), so that
 * a stale or made-up number is refused instead of reaching the library.
 * While any outputs are open the gateway is locked in memory (mexLock), so
 * that `clear functions` or `clear mex` leaves running playbacks alone; if
 * it is unloaded all the same, mexAtExit closes everything first, so the
 * library never reads a MATLAB array after the gateway is gone.
 *
 * A started playback reads the caller's n-by-k double matrix in place (k:
 * the outputs' count); the toolbox keeps that matrix referenced until the
 * playback has ended, and a schedule's segment until it is released.
 */
#include "mex.h"

#include "aoquad_host.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum {
    kMaxOpen = 256,     /* outputs open at once */
    kPastEnds = 32,     /* ended playbacks remembered for their Playback objects */
    kTextSize = 4096,
    kDeviceSize = 256,
    kMaxChannels = 256,              /* the most outputs one list has */
    kNamesSize = kMaxChannels * 128  /* their names, comma-separated */
};

/* How a playback ended: its Playback object asks, also after a later
 * playback began or its outputs were closed. A schedule's record holds what
 * each segment played, which the library forgets at the next playback. */
typedef struct {
    double id, serial, generated; /* serial 0: no record */
    double startTime;             /* on the library's clock; NaN when unknown */
    int32 status;
    char text[kTextSize];
    double *segments;             /* a schedule's: segmentCount rows of the segments command */
    size_t segmentCount;
} Ended;

/* One open outputs handle and its current playback. */
typedef struct {
    aoquad_outputs *outputs; /* NULL: free slot */
    double id;
    int count;               /* its channels */
    double serial;           /* current playback, 0 before the first */
    int running;             /* its end is not yet seen */
    int32 warned;            /* the warning already issued for it, 0 if none */
    int schedule;            /* the current playback is a schedule */
    Ended last;              /* its end, once seen */
} Slot;

static Slot slots[kMaxOpen];
static Ended earlier[kPastEnds]; /* a ring of the ends before each slot's last */
static int nextEarlier;
static int openCount;
static double nextId;
static int32 lastCode;
static char lastText[kTextSize];
static char message[kTextSize + 64];

static const char *identifierOf(int32 code)
{
    switch (code) {
    case AOQUAD_ERROR_INVALID_ARGUMENT: return "aoquad:InvalidArgument";
    case AOQUAD_ERROR_TIMED_OUT: return "aoquad:TimedOut";
    case AOQUAD_ERROR_DRIVER_MISSING: return "aoquad:DriverMissing";
    case AOQUAD_ERROR_INVALID_HANDLE: return "aoquad:InvalidHandle";
    default: return "aoquad:DaqError";
    }
}

/* The text with " [status N]" at the end of its first line. */
static const char *withStatus(int32 code, const char *text)
{
    const char *newline = strchr(text, '\n');
    const int first = newline ? (int)(newline - text) : (int)strlen(text);
    snprintf(message, sizeof message, "%.*s [status %ld]%s", first, text, (long)code,
             newline ? newline : "");
    return message;
}

static void copyText(char *to, const char *from)
{
    snprintf(to, kTextSize, "%s", from);
}

/* Raises the MATLAB error for `code` with `text`; does not return. */
static void fail(int32 code, const char *text)
{
    lastCode = code;
    copyText(lastText, text);
    mexErrMsgIdAndTxt(identifierOf(code), "%s", withStatus(code, lastText));
}

static void failWith(int32 code, const char *what)
{
    char text[kTextSize];
    snprintf(text, sizeof text, "%s", what);
    fail(code, text);
}

static void warnWith(int32 code, const char *text)
{
    mexWarnMsgIdAndTxt("aoquad:DaqWarning", "%s", withStatus(code, text));
}

/* The library's text of the last failure or warning on this thread. */
static int32 libraryText(char *text)
{
    return aoquad_last_error(text, kTextSize);
}

/* Raises a negative status with the library's text; returns others. */
static int32 check(int32 status)
{
    if (status < 0) {
        char text[kTextSize];
        libraryText(text);
        fail(status, text);
    }
    return status;
}

/* Issues a positive status as a warning with the library's text. */
static void warnIfPositive(int32 status)
{
    if (status > 0) {
        char text[kTextSize];
        libraryText(text);
        warnWith(status, text);
    }
}

/* check, and issues a positive status as a warning. */
static int32 checkAndWarn(int32 status)
{
    check(status);
    warnIfPositive(status);
    return status;
}

/* ---- arguments ---- */

static void refuse(const char *fmt, const char *what)
{
    char text[kTextSize];
    snprintf(text, sizeof text, fmt, what);
    fail(AOQUAD_ERROR_INVALID_ARGUMENT, text);
}

static double realScalar(const mxArray *a, const char *what)
{
    if (!mxIsNumeric(a) || mxIsComplex(a) || mxGetNumberOfElements(a) != 1)
        refuse("%s must be a real number", what);
    return mxGetScalar(a);
}

/* A whole number in [low, high]. */
static double wholeNumber(const mxArray *a, const char *what, double low, double high)
{
    const double value = realScalar(a, what);
    if (value != floor(value) || value < low || value > high)
        refuse("%s must be a whole number in the library's range", what);
    return value;
}

/* An n-by-k real double matrix, one column per output of the k: its n. */
static size_t scansOf(const mxArray *a, const char *what, int k)
{
    if (!mxIsDouble(a) || mxIsComplex(a) || mxIsSparse(a) || mxGetNumberOfDimensions(a) != 2
        || mxGetN(a) != (size_t)k)
        refuse("%s must be a real n-by-k double matrix, one column per output", what);
    return mxGetM(a);
}

/* The k columns of an n-by-k matrix, from scan `first` on. */
static void columns(const mxArray *a, size_t first, int k, const double *column[kMaxChannels])
{
    static const double none[kMaxChannels];
    const double *data = mxGetPr(a);
    const size_t n = mxGetM(a);
    int c;
    for (c = 0; c < k; ++c)
        column[c] = data ? data + (size_t)c * n + first : none;
}

/* One row of text into `text` (size bytes); raises otherwise. */
static void textOf(const mxArray *a, char *text, size_t size, const char *what)
{
    if (!mxIsChar(a) || (mxGetM(a) > 1) || mxGetString(a, text, size) != 0)
        refuse("%s must be one row of text", what);
}

/* ---- open outputs ---- */

static Slot *slotOf(const mxArray *a)
{
    const double id = realScalar(a, "the outputs' number");
    int i;
    for (i = 0; i < kMaxOpen; ++i)
        if (slots[i].outputs != NULL && slots[i].id == id)
            return &slots[i];
    return NULL;
}

/* The slot of open outputs; raises aoquad:InvalidHandle for others. */
static Slot *openSlot(const mxArray *a)
{
    Slot *slot = slotOf(a);
    if (slot == NULL)
        failWith(AOQUAD_ERROR_INVALID_HANDLE,
                 "aoquad.Outputs: the outputs are closed (or the gateway was unloaded since)");
    return slot;
}

static const Ended *endedOf(double id, double serial)
{
    int i;
    for (i = 0; i < kMaxOpen; ++i)
        if (slots[i].outputs != NULL && slots[i].id == id && slots[i].last.serial == serial)
            return &slots[i].last;
    for (i = 0; i < kPastEnds; ++i)
        if (earlier[i].serial != 0 && earlier[i].id == id && earlier[i].serial == serial)
            return &earlier[i];
    return NULL;
}

static void forgetSegments(Ended *end)
{
    free(end->segments);
    end->segments = NULL;
    end->segmentCount = 0;
}

/* The slot's last end goes among the earlier ones. */
static void keepLast(Slot *slot)
{
    if (slot->last.serial == 0)
        return;
    forgetSegments(&earlier[nextEarlier]);
    earlier[nextEarlier] = slot->last;
    nextEarlier = (nextEarlier + 1) % kPastEnds;
    slot->last.serial = 0;
    slot->last.segments = NULL;
    slot->last.segmentCount = 0;
}

/* One row of the segments command for segment `segment` of the slot's
 * current or last schedule: rows[i], rows[count + i], rows[2 count + i]. */
static int32 segmentRow(const Slot *slot, int64 segment, double *rows, size_t count, size_t i)
{
    int64 onset = -1, played = 0;
    float64 seconds = mxGetNaN();
    const int32 status = aoquad_outputs_segment(slot->outputs, segment, &onset, &played, &seconds);
    rows[i] = onset < 0 ? mxGetNaN() : (double)onset;
    rows[count + i] = (double)played;
    rows[2 * count + i] = seconds;
    return status;
}

/* What every segment of an ended schedule played, into its record (none
 * when there is no memory for it: its segments are then not known). */
static void recordSegments(const Slot *slot, Ended *end)
{
    int64 released = 0;
    size_t i, count;
    if (!slot->schedule || aoquad_outputs_schedule_status(slot->outputs, NULL, &released) < 0 ||
        released <= 0 || (double)released * 3 * sizeof(double) > (double)((size_t)-1 / 2))
        return;
    count = (size_t)released; /* every segment, once it has ended */
    end->segments = malloc(count * 3 * sizeof(double));
    if (end->segments == NULL)
        return;
    end->segmentCount = count;
    for (i = 0; i < count; ++i)
        segmentRow(slot, (int64)i, end->segments, count, i);
}

static double generatedBy(const Slot *slot)
{
    int64 generated = 0;
    aoquad_outputs_progress(slot->outputs, &generated);
    return (double)generated;
}

/* Records the end of the slot's current playback with its final status;
 * issues its warning unless the start already did. */
static const Ended *recordEnd(Slot *slot, int32 status)
{
    Ended *end = &slot->last;
    end->id = slot->id;
    end->serial = slot->serial;
    end->status = status;
    end->generated = generatedBy(slot);
    end->startTime = mxGetNaN();
    aoquad_outputs_start_time(slot->outputs, &end->startTime);
    end->text[0] = '\0';
    if (status != 0)
        libraryText(end->text);
    recordSegments(slot, end);
    slot->running = 0;
    if (status > 0 && status != slot->warned)
        warnWith(status, end->text);
    return end;
}

/* Looks whether the current playback has ended, waiting up to `timeout`
 * seconds; its record once it has, NULL while it runs. */
static const Ended *pollEnd(Slot *slot, double timeout)
{
    int32 status;
    if (!slot->running)
        return endedOf(slot->id, slot->serial);
    status = aoquad_outputs_wait(slot->outputs, timeout);
    if (status == AOQUAD_ERROR_TIMED_OUT)
        return NULL;
    return recordEnd(slot, status);
}

/* Stops the current playback, if it runs, and records its end. */
static void stopPlayback(Slot *slot)
{
    if (!slot->running)
        return;
    aoquad_outputs_abort(slot->outputs);
    pollEnd(slot, -1.0);
}

static void closeSlot(Slot *slot)
{
    aoquad_outputs *outputs = slot->outputs;
    stopPlayback(slot);
    keepLast(slot);
    slot->outputs = NULL;
    if (--openCount == 0)
        mexUnlock();
    checkAndWarn(aoquad_outputs_close(outputs));
}

static void closeAll(void)
{
    int i;
    for (i = 0; i < kMaxOpen; ++i) {
        if (slots[i].outputs != NULL) {
            aoquad_outputs_abort(slots[i].outputs);
            aoquad_outputs_close(slots[i].outputs);
            slots[i].outputs = NULL;
        }
        forgetSegments(&slots[i].last);
    }
    for (i = 0; i < kPastEnds; ++i)
        forgetSegments(&earlier[i]);
    openCount = 0;
}

/* Numbers that differ from those of an earlier load of the gateway in the
 * same session, so that an object left from before never finds a handle. */
static double firstId(void)
{
    return fmod((double)time(NULL), 1e6) * 1e6 + fmod((double)clock(), 1e6) + 1;
}

/* A start, loop or stream_begin returned `status`: a new playback runs,
 * and the slot's number for it is returned; a refusal raises its error and
 * leaves the slot as it was (a playback still running goes on). */
static double begun(Slot *slot, int32 status)
{
    check(status);
    keepLast(slot);
    slot->serial += 1;
    slot->running = 1;
    slot->schedule = 0;
    slot->warned = status;
    checkAndWarn(status);
    return slot->serial;
}

/* ---- commands ---- */

typedef struct {
    int nlhs;
    mxArray **plhs;
    int nrhs;
    const mxArray **prhs;
} Call;

static void needArguments(const Call *call, int count, const char *command)
{
    if (call->nrhs != count + 1)
        refuse("aoquad_mex %s: wrong number of arguments", command);
}

/* open: (device, low, high) opens ao0:3 of the device's module in slot 1;
 * open_channels: (list, low, high) the driver's list of channels. */
static void openWith(const Call *call, int list)
{
    static char name[kNamesSize];
    aoquad_outputs *outputs = NULL;
    const mxArray *given;
    double low, high;
    int32 status, count = 0;
    int i;
    needArguments(call, 3, list ? "open_channels" : "open");
    given = call->prhs[1];
    name[0] = '\0';
    if (!mxIsEmpty(given) && (!mxIsChar(given) ||
                              mxGetString(given, name, list ? sizeof name : kDeviceSize) != 0))
        refuse("%s must be text", list ? "the channels" : "the device: the chassis's name");
    low = realScalar(call->prhs[2], "the lower volts");
    high = realScalar(call->prhs[3], "the upper volts");
    for (i = 0; i < kMaxOpen && slots[i].outputs != NULL; ++i) {
    }
    if (i == kMaxOpen)
        failWith(AOQUAD_ERROR_OUT_OF_MEMORY, "aoquad.Outputs: too many outputs are open at once");
    status = check(list ? aoquad_outputs_open_channels(name, low, high, &outputs)
                        : aoquad_outputs_open(name, low, high, &outputs));
    if (aoquad_outputs_channels(outputs, &count, NULL, 0) < 0 || count < 1 ||
        count > kMaxChannels) {
        char text[kTextSize];
        libraryText(text);
        aoquad_outputs_close(outputs);
        fail(AOQUAD_ERROR_INVALID_HANDLE, text);
    }
    if (nextId == 0)
        nextId = firstId();
    slots[i].outputs = outputs;
    slots[i].count = (int)count;
    slots[i].id = nextId++;
    slots[i].serial = 0;
    slots[i].running = 0;
    slots[i].warned = 0;
    slots[i].schedule = 0;
    slots[i].last.serial = 0;
    if (openCount++ == 0)
        mexLock();
    call->plhs[0] = mxCreateDoubleScalar(slots[i].id);
    /* Once the outputs are recorded: a warning made an error cannot lose them. */
    warnIfPositive(status);
}

static void commandOpen(const Call *call) { openWith(call, 0); }
static void commandOpenChannels(const Call *call) { openWith(call, 1); }

/* (id) -> the outputs' channels, a 1-by-k cell array of their names */
static void commandChannels(const Call *call)
{
    static char names[kNamesSize];
    Slot *slot;
    int32 count = 0;
    char *name;
    int c;
    needArguments(call, 1, "channels");
    slot = openSlot(call->prhs[1]);
    check(aoquad_outputs_channels(slot->outputs, &count, names, (int32)sizeof names));
    call->plhs[0] = mxCreateCellMatrix(1, (size_t)count);
    name = names;
    for (c = 0; c < count; ++c) {
        char *end = strstr(name, ", ");
        if (end != NULL)
            *end = '\0';
        mxSetCell(call->plhs[0], (size_t)c, mxCreateString(name));
        name = end != NULL ? end + 2 : name + strlen(name);
    }
}

/* (id, name, value) */
static void commandConfigure(const Call *call)
{
    char name[kDeviceSize], value[kDeviceSize];
    Slot *slot;
    needArguments(call, 3, "configure");
    slot = openSlot(call->prhs[1]);
    textOf(call->prhs[2], name, sizeof name, "a setting's name");
    value[0] = '\0';
    if (!mxIsEmpty(call->prhs[3]))
        textOf(call->prhs[3], value, sizeof value, "a setting's value");
    checkAndWarn(aoquad_outputs_configure(slot->outputs, name, value));
}

/* (id, name) -> its value as text */
static void commandSetting(const Call *call)
{
    char name[kDeviceSize], value[kTextSize];
    Slot *slot;
    needArguments(call, 2, "setting");
    slot = openSlot(call->prhs[1]);
    textOf(call->prhs[2], name, sizeof name, "a setting's name");
    check(aoquad_outputs_setting(slot->outputs, name, value, (int32)sizeof value));
    call->plhs[0] = mxCreateString(value);
}

/* () -> [major minor patch] of the library that is loaded */
static void commandVersion(const Call *call)
{
    int32 major = 0, minor = 0, patch = 0;
    check(aoquad_version(&major, &minor, &patch));
    call->plhs[0] = mxCreateDoubleMatrix(1, 3, mxREAL);
    mxGetPr(call->plhs[0])[0] = (double)major;
    mxGetPr(call->plhs[0])[1] = (double)minor;
    mxGetPr(call->plhs[0])[2] = (double)patch;
}

/* (code) -> the library's one line for it */
static void commandStatusText(const Call *call)
{
    char text[kTextSize];
    double code;
    needArguments(call, 1, "status_text");
    code = wholeNumber(call->prhs[1], "The code", -2147483648.0, 2147483647.0);
    check(aoquad_status_text((int32)code, text, (int32)sizeof text));
    call->plhs[0] = mxCreateString(text);
}

/* The serial of a playback begun with `status`, and the rate its clock
 * runs at, as the outputs of a start, loop or stream_begin. */
static void giveBegun(const Call *call, Slot *slot, int32 status)
{
    float64 rate = 0;
    call->plhs[0] = mxCreateDoubleScalar(begun(slot, status));
    aoquad_outputs_actual_rate(slot->outputs, &rate);
    if (call->nlhs > 1)
        call->plhs[1] = mxCreateDoubleScalar(rate);
}

static void commandClose(const Call *call)
{
    Slot *slot;
    needArguments(call, 1, "close");
    slot = slotOf(call->prhs[1]);
    if (slot != NULL)
        closeSlot(slot);
}

static void commandSet(const Call *call)
{
    const mxArray *levels;
    Slot *slot;
    needArguments(call, 2, "set");
    slot = openSlot(call->prhs[1]);
    levels = call->prhs[2];
    if (!mxIsDouble(levels) || mxIsComplex(levels) || mxIsSparse(levels)
        || mxGetNumberOfElements(levels) != (size_t)slot->count)
        refuse("%s must be real numbers, one per output", "the levels");
    checkAndWarn(aoquad_outputs_set_n(slot->outputs, mxGetPr(levels), slot->count));
}

/* start and loop: (id, signal, rate, block or repeats) -> [serial, rate] */
static void startOrLoop(const Call *call, int loop)
{
    const double *column[kMaxChannels];
    Slot *slot;
    size_t n;
    double rate, extra;
    int32 status;
    needArguments(call, 4, loop ? "loop" : "start");
    slot = openSlot(call->prhs[1]);
    n = scansOf(call->prhs[2], "the signal", slot->count);
    rate = realScalar(call->prhs[3], "the rate");
    extra = loop ? wholeNumber(call->prhs[4], "Repeats", 0, 9.2e18)
                 : wholeNumber(call->prhs[4], "Block", 0, 2147483647.0);
    if (n < 2)
        refuse("%s must have at least 2 scans (rows)", "the signal");
    columns(call->prhs[2], 0, slot->count, column);
    pollEnd(slot, 0.0);  /* the previous playback's end, before it is replaced */
    if (loop)
        status = aoquad_outputs_loop_n(slot->outputs, column, slot->count, (int64)n, rate,
                                       (int64)extra);
    else
        status = aoquad_outputs_start_n(slot->outputs, column, slot->count, (int64)n, rate,
                                        (int32)extra);
    giveBegun(call, slot, status);
}

static void commandStart(const Call *call) { startOrLoop(call, 0); }
static void commandLoop(const Call *call) { startOrLoop(call, 1); }

/* (id, serial, timeout) -> [ended, status, generated, idle, text]:
 * status NaN while it runs (or when its end is no longer known), text the
 * library's for a status other than 0; idle: nothing runs on the outputs.
 * The toolbox raises a failure itself, so that it can do so again later. */
static void commandWait(const Call *call)
{
    const Ended *end = NULL;
    Slot *slot;
    double id, serial, timeout, generated = mxGetNaN();
    int done = 1;
    needArguments(call, 3, "wait");
    id = realScalar(call->prhs[1], "the outputs' number");
    serial = realScalar(call->prhs[2], "the playback's number");
    timeout = realScalar(call->prhs[3], "the timeout");
    slot = slotOf(call->prhs[1]);
    if (slot != NULL && serial == slot->serial && slot->running) {
        end = pollEnd(slot, timeout < 0 ? -1.0 : timeout);
        if (end == NULL) {
            done = 0;
            generated = generatedBy(slot);
        }
    } else {
        end = endedOf(id, serial);
    }
    if (end != NULL)
        generated = end->generated;
    call->plhs[0] = mxCreateLogicalScalar(done);
    if (call->nlhs > 1)
        call->plhs[1] = mxCreateDoubleScalar(end ? (double)end->status : mxGetNaN());
    if (call->nlhs > 2)
        call->plhs[2] = mxCreateDoubleScalar(generated);
    if (call->nlhs > 3)
        call->plhs[3] = mxCreateLogicalScalar(slot == NULL || !slot->running);
    if (call->nlhs > 4)
        call->plhs[4] = mxCreateString(end ? end->text : "");
}

/* (id) -> the number of the outputs' latest playback (0 before any) */
static void commandSerial(const Call *call)
{
    Slot *slot;
    needArguments(call, 1, "serial");
    slot = openSlot(call->prhs[1]);
    call->plhs[0] = mxCreateDoubleScalar(slot->serial);
}

/* (id, serial): stops that playback if it is the one running. */
static void commandAbort(const Call *call)
{
    Slot *slot;
    needArguments(call, 2, "abort");
    slot = slotOf(call->prhs[1]);
    if (slot != NULL && realScalar(call->prhs[2], "the playback's number") == slot->serial)
        stopPlayback(slot);
}

/* The slot whose current playback is the stream or schedule `serial`
 * (`kind`: "Stream" or "Schedule"); an object of an earlier playback raises
 * the library's no-stream error, so that it never writes into, adds to or
 * ends a later playback of the same outputs. */
static Slot *currentSlot(const Call *call, const char *kind, const char *command)
{
    Slot *slot = openSlot(call->prhs[1]);
    if (realScalar(call->prhs[2], "the playback's number") != slot->serial) {
        char text[kTextSize];
        snprintf(text, sizeof text,
                 "aoquad.%s.%s: this %s has ended; a later playback runs on the outputs", kind,
                 command, kind[1] == 't' ? "stream" : "schedule");
        fail(AOQUAD_ERROR_NO_STREAM, text);
    }
    return slot;
}

static Slot *streamSlot(const Call *call, const char *command)
{
    return currentSlot(call, "Stream", command);
}

/* stream_begin and schedule_begin: (id, rate, bufferScans) -> [serial, rate] */
static void beginWith(const Call *call, const char *command,
                      int32(AOQUAD_CALL *begin)(aoquad_outputs *, float64, int32))
{
    Slot *slot;
    double rate, buffer;
    needArguments(call, 3, command);
    slot = openSlot(call->prhs[1]);
    rate = realScalar(call->prhs[2], "the rate");
    buffer = wholeNumber(call->prhs[3], "Buffer", 0, 2147483647.0);
    pollEnd(slot, 0.0);
    giveBegun(call, slot, begin(slot->outputs, rate, (int32)buffer));
}

static void commandStreamBegin(const Call *call)
{
    beginWith(call, "stream_begin", aoquad_outputs_stream_begin);
}

/* (id, serial, block, first, timeout) -> scans taken from block(first+1:end, :).
 * A timeout is no error here: the toolbox waits in short slices. */
static void commandStreamWrite(const Call *call)
{
    const double *column[kMaxChannels];
    Slot *slot;
    size_t n;
    double first, timeout;
    int32 count, written = 0, status;
    needArguments(call, 5, "stream_write");
    slot = streamSlot(call, "write");
    n = scansOf(call->prhs[3], "the block", slot->count);
    first = wholeNumber(call->prhs[4], "the first scan", 0, (double)n);
    timeout = realScalar(call->prhs[5], "the timeout");
    count = n - (size_t)first > 2147483647u ? 2147483647 : (int32)(n - (size_t)first);
    columns(call->prhs[3], (size_t)first, slot->count, column);
    status = aoquad_outputs_stream_write_n(slot->outputs, column, slot->count, count, timeout,
                                           &written);
    if (status != AOQUAD_ERROR_TIMED_OUT) {
        if (status > 0 && status == slot->warned)
            status = 0;  /* one warning per stream */
        else if (status > 0)
            slot->warned = status;
        checkAndWarn(status);
    }
    call->plhs[0] = mxCreateDoubleScalar((double)written);
}

/* (id, serial) */
static void commandStreamEnd(const Call *call)
{
    Slot *slot;
    int32 status;
    needArguments(call, 2, "stream_end");
    slot = streamSlot(call, "finish");
    status = check(aoquad_outputs_stream_end(slot->outputs));
    /* Its start may come here (a stream shorter than its buffer); the
     * final status repeats a warning already issued. */
    if (status > 0 && status != slot->warned) {
        slot->warned = status;
        warnIfPositive(status);
    }
}

static void commandScheduleBegin(const Call *call)
{
    beginWith(call, "schedule_begin", aoquad_outputs_schedule_begin);
    slotOf(call->prhs[1])->schedule = 1;  /* begun: a refusal has raised */
}

/* (id, serial, segment, repeats) -> the segment's number. The library reads
 * the n-by-k matrix in place: the toolbox keeps it until it is released. */
static void commandScheduleAdd(const Call *call)
{
    const double *column[kMaxChannels];
    Slot *slot;
    size_t n;
    double repeats;
    int64 segment = -1;
    needArguments(call, 4, "schedule_add");
    slot = currentSlot(call, "Schedule", "add");
    n = scansOf(call->prhs[3], "the segment", slot->count);
    repeats = wholeNumber(call->prhs[4], "Repeats", 0, 9.2e18);
    if (n < 1)
        refuse("%s must have 1 scan (row) at the least", "the segment");
    columns(call->prhs[3], 0, slot->count, column);
    checkAndWarn(aoquad_outputs_schedule_add(slot->outputs, column, slot->count, (int64)n,
                                             (int64)repeats, &segment));
    call->plhs[0] = mxCreateDoubleScalar((double)segment);
}

/* A schedule's start or end for (id, serial), for the toolbox's `method`;
 * its warning once. */
static void scheduleCall(const Call *call, const char *command, const char *method,
                         int32(AOQUAD_CALL *run)(aoquad_outputs *))
{
    Slot *slot;
    int32 status;
    needArguments(call, 2, command);
    slot = currentSlot(call, "Schedule", method);
    status = check(run(slot->outputs));
    if (status > 0 && status != slot->warned) {
        slot->warned = status;
        warnIfPositive(status);
    }
}

static void commandScheduleStart(const Call *call)
{
    scheduleCall(call, "schedule_start", "start", aoquad_outputs_schedule_start);
}

static void commandScheduleEnd(const Call *call)
{
    scheduleCall(call, "schedule_end", "finish", aoquad_outputs_schedule_end);
}

/* (id, serial) -> [playing, released]: playing NaN before the first scan
 * and after the last. */
static void commandScheduleStatus(const Call *call)
{
    Slot *slot;
    int64 playing = -1, released = 0;
    needArguments(call, 2, "schedule_status");
    slot = currentSlot(call, "Schedule", "Released");
    check(aoquad_outputs_schedule_status(slot->outputs, &playing, &released));
    call->plhs[0] = mxCreateDoubleScalar(playing < 0 ? mxGetNaN() : (double)playing);
    if (call->nlhs > 1)
        call->plhs[1] = mxCreateDoubleScalar((double)released);
}

/* (id, serial, first, count) -> count-by-3 [onsetScan scansPlayed onset] of
 * segments first to first + count - 1: NaN for an onset not known. Once
 * the schedule is no longer the outputs' current playback (or they were
 * closed), from its record: NaN and 0 for segments it does not hold. */
static void commandSegments(const Call *call)
{
    const Ended *end = NULL;
    Slot *slot;
    double first, count, *rows;
    size_t i;
    needArguments(call, 4, "segments");
    slot = slotOf(call->prhs[1]);
    if (slot == NULL || realScalar(call->prhs[2], "the playback's number") != slot->serial) {
        end = endedOf(realScalar(call->prhs[1], "the outputs' number"),
                      realScalar(call->prhs[2], "the playback's number"));
        if (end == NULL || end->segments == NULL)
            slot = currentSlot(call, "Segment", "Onset");  /* raises */
    }
    first = wholeNumber(call->prhs[3], "the first segment", 0, 9.2e18);
    count = wholeNumber(call->prhs[4], "the count of segments", 0, 1e9);
    call->plhs[0] = mxCreateDoubleMatrix((size_t)count, 3, mxREAL);
    rows = mxGetPr(call->plhs[0]);
    for (i = 0; i < (size_t)count; ++i) {
        const double segment = first + (double)i;
        if (end == NULL) {
            check(segmentRow(slot, (int64)segment, rows, (size_t)count, i));
        } else if (segment < (double)end->segmentCount) {
            const size_t at = (size_t)segment, held = end->segmentCount;
            rows[i] = end->segments[at];
            rows[(size_t)count + i] = end->segments[held + at];
            rows[2 * (size_t)count + i] = end->segments[2 * held + at];
        } else {
            rows[i] = mxGetNaN();
            rows[(size_t)count + i] = 0;
            rows[2 * (size_t)count + i] = mxGetNaN();
        }
    }
}

/* (id, serial) -> when that playback's first scan played, on the library's
 * clock: NaN before it began, where it did not run in real time, and once
 * the gateway has forgotten it. */
static void commandStartTime(const Call *call)
{
    const Ended *end;
    Slot *slot;
    double id, serial;
    float64 seconds = mxGetNaN();
    needArguments(call, 2, "start_time");
    id = realScalar(call->prhs[1], "the outputs' number");
    serial = realScalar(call->prhs[2], "the playback's number");
    slot = slotOf(call->prhs[1]);
    if (slot != NULL && serial == slot->serial)
        aoquad_outputs_start_time(slot->outputs, &seconds);
    else if ((end = endedOf(id, serial)) != NULL)
        seconds = end->startTime;
    call->plhs[0] = mxCreateDoubleScalar(seconds);
}

/* () -> the library's clock, seconds */
static void commandClock(const Call *call)
{
    call->plhs[0] = mxCreateDoubleScalar(aoquad_clock());
}

/* () -> the library's text on the driver in use; without the driver, the
 * same text saying which file was looked for and why it was not loaded. */
static void commandDriverInfo(const Call *call)
{
    char text[kTextSize];
    const int32 status = aoquad_driver_info(text, sizeof text);
    if (status != AOQUAD_ERROR_DRIVER_MISSING)
        check(status);
    call->plhs[0] = mxCreateString(text);
}

/* The text from *from up to the next `stop` (or `end`), as a MATLAB char
 * array without the spaces around it; *from moves past the stop. */
static mxArray *fieldText(const char **from, const char *end, char stop)
{
    char piece[kTextSize];
    const char *begin = *from, *last;
    const char *at = memchr(begin, stop, (size_t)(end - begin));
    if (at == NULL)
        at = end;
    *from = at < end ? at + 1 : end;
    while (begin < at && *begin == ' ')
        ++begin;
    for (last = at; last > begin && last[-1] == ' ';)
        --last;
    snprintf(piece, sizeof piece, "%.*s", (int)(last - begin), begin);
    return mxCreateString(piece);
}

/* () -> struct array of the devices the driver knows (name, product,
 * channels: a cell row of the analog outputs' names), one per line of the
 * library's text. */
static void commandDevices(const Call *call)
{
    static const char *fields[] = {"name", "product", "channels"};
    size_t size = 1 << 16, count = 0, k;
    char *text;
    const char *line, *end;
    int32 status;
    for (;;) {
        text = mxMalloc((mwSize)size);
        status = aoquad_devices(text, (int32)size);
        /* A text cut short: the buffer was too small for it. */
        if (status != AOQUAD_ERROR_INVALID_ARGUMENT || strlen(text) + 1 < size || size >= (1u << 26))
            break;
        mxFree(text);
        size *= 4;
    }
    if (status < 0)
        mxFree(text);
    check(status);
    end = text + strlen(text);
    for (line = text; line < end; ++line)
        count += *line == '\n';
    call->plhs[0] = mxCreateStructMatrix((mwSize)count, 1, 3, fields);
    for (line = text, k = 0; k < count; ++k) {
        const char *stop = memchr(line, '\n', (size_t)(end - line));
        const char *channels;
        size_t outputs = 0, c;
        mxArray *names;
        mxSetField(call->plhs[0], (mwIndex)k, "name", fieldText(&line, stop, '\t'));
        mxSetField(call->plhs[0], (mwIndex)k, "product", fieldText(&line, stop, '\t'));
        for (channels = line; channels < stop; ++channels)
            outputs += *channels == ',';
        outputs = line < stop ? outputs + 1 : 0;
        names = mxCreateCellMatrix(1, (mwSize)outputs);
        for (c = 0; c < outputs; ++c)
            mxSetCell(names, (mwIndex)c, fieldText(&line, stop, ','));
        mxSetField(call->plhs[0], (mwIndex)k, "channels", names);
        line = stop + 1;
    }
    mxFree(text);
}

/* () -> [code, text] of the last error the gateway raised */
static void commandLastError(const Call *call)
{
    call->plhs[0] = mxCreateDoubleScalar((double)lastCode);
    if (call->nlhs > 1)
        call->plhs[1] = mxCreateString(lastText);
}

static void commandOpenCount(const Call *call)
{
    call->plhs[0] = mxCreateDoubleScalar((double)openCount);
}

/* (code, text): raises the toolbox's own refusal as the library would. */
static void commandRaise(const Call *call)
{
    char text[kTextSize];
    needArguments(call, 2, "raise");
    if (!mxIsChar(call->prhs[2]) || mxGetString(call->prhs[2], text, sizeof text) != 0)
        text[0] = '\0';
    fail((int32)realScalar(call->prhs[1], "the code"), text);
}

static const struct {
    const char *name;
    void (*run)(const Call *call);
} kCommands[] = {
    {"open", commandOpen},
    {"open_channels", commandOpenChannels},
    {"channels", commandChannels},
    {"configure", commandConfigure},
    {"setting", commandSetting},
    {"version", commandVersion},
    {"status_text", commandStatusText},
    {"close", commandClose},
    {"set", commandSet},
    {"start", commandStart},
    {"loop", commandLoop},
    {"wait", commandWait},
    {"serial", commandSerial},
    {"abort", commandAbort},
    {"stream_begin", commandStreamBegin},
    {"stream_write", commandStreamWrite},
    {"stream_end", commandStreamEnd},
    {"schedule_begin", commandScheduleBegin},
    {"schedule_add", commandScheduleAdd},
    {"schedule_start", commandScheduleStart},
    {"schedule_end", commandScheduleEnd},
    {"schedule_status", commandScheduleStatus},
    {"segments", commandSegments},
    {"start_time", commandStartTime},
    {"clock", commandClock},
    {"driver_info", commandDriverInfo},
    {"devices", commandDevices},
    {"last_error", commandLastError},
    {"raise", commandRaise},
    {"open_count", commandOpenCount},
};

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    static int registered;
    char command[32];
    Call call;
    size_t i;
    call.nlhs = nlhs;
    call.plhs = plhs;
    call.nrhs = nrhs;
    call.prhs = prhs;
    if (!registered) {
        mexAtExit(closeAll);
        registered = 1;
    }
    if (nrhs < 1 || !mxIsChar(prhs[0]) || mxGetString(prhs[0], command, sizeof command) != 0)
        refuse("%s: the first argument must be a command", "aoquad_mex");
    for (i = 0; i < sizeof kCommands / sizeof kCommands[0]; ++i) {
        if (strcmp(command, kCommands[i].name) == 0) {
            kCommands[i].run(&call);
            return;
        }
    }
    refuse("aoquad_mex: unknown command %s", command);
}
