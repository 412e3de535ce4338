/*
 * aoquad for programs: gapless, interruptible playback on any analog
 * outputs a lab has (the four ao0:3 of a C-series module by default, or
 * any list of channels, played in step by one task), with status codes and
 * readable errors. Plain C (C99 and C++), cdecl, exported under plain
 * names; usable from MATLAB's loadlibrary and Python's ctypes.
 *
 * Nothing here prints, reads standard input or waits for a key. Every
 * function returns a status:
 *   0                 success
 *   > 0               a driver warning (the operation did its work)
 *   < 0               a driver error, or one of the AOQUAD_ERROR_ codes below
 * aoquad_last_error() describes the calling thread's last failure or warning.
 * Every text the library gives or takes (device names, error texts, driver
 * information) is UTF-8.
 *
 * All functions may be called from any thread. Calls on one handle are
 * serialised, except that a blocking play or wait never holds up abort,
 * close, progress or wait from another thread on the same handle.
 */
#ifndef AOQUAD_HOST_H
#define AOQUAD_HOST_H

#include "aoquad_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The version of this header; aoquad_version gives the loaded library's. */
#define AOQUAD_VERSION_MAJOR 1
#define AOQUAD_VERSION_MINOR 3
#define AOQUAD_VERSION_PATCH 0

/* The library's own status codes: never equal to a driver's code. */
#define AOQUAD_ERROR_INVALID_ARGUMENT (-1000001) /* refused before any driver call */
#define AOQUAD_ERROR_INVALID_HANDLE   (-1000002) /* NULL, closed or never opened */
#define AOQUAD_ERROR_BUSY             (-1000003) /* a playback runs on this handle */
#define AOQUAD_ERROR_TIMED_OUT        (-1000004) /* wait: the playback goes on */
#define AOQUAD_ERROR_OUT_OF_MEMORY    (-1000005) /* memory or a thread was refused */
#define AOQUAD_ERROR_DRIVER_MISSING   (-1000006) /* the driver or one of its functions */
#define AOQUAD_ERROR_ABORTED          (-1000007) /* wait: the playback was aborted */
#define AOQUAD_ERROR_NO_STREAM        (-1000008) /* no stream or schedule takes scans */

/* The outputs of one channel list. Opaque: only the library reads it. */
typedef struct aoquad_outputs aoquad_outputs;

/* Opens the outputs <device>Mod1/ao0:3 with the declared range
 * [minVolts, maxVolts] for all four (volts; minVolts < maxVolts, both
 * finite). device NULL or "" is the chassis the library was built for.
 * Self-tests the device, retrying for a few seconds while it fails, and
 * reserves nothing: a range the module cannot produce is refused by the
 * driver at the first set or play. *outputs receives the handle, NULL on
 * failure. */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_open(const char *device, float64 minVolts,
    float64 maxVolts, aoquad_outputs **outputs);

/* Opens the outputs of `channels`, the driver's list of physical channels
 * (cDAQ1Mod2/ao0:3, cDAQ1Mod1/ao1, cDAQ1Mod1/ao0:3,cDAQ1Mod3/ao0:15,
 * Dev1/ao0:1; ranges in either direction), with the declared range
 * [minVolts, maxVolts] for all. NULL or "" opens what aoquad_outputs_open
 * opens with device NULL. All the channels are one task with one sample
 * clock: they play in step. The library expands the list itself and
 * refuses one it cannot read, or of more than 256 channels, with
 * AOQUAD_ERROR_INVALID_ARGUMENT before any driver call. Self-tests the
 * chassis of each module the list names, once per chassis (or the device
 * itself where it has none), retrying as aoquad_outputs_open does, then has
 * the driver check the list (a task made with its channels at the widest
 * range the devices report, and cleared): a list the driver refuses fails
 * the open with its status and text. A declared range the module cannot
 * produce is refused at the first set or play. A chassis plays one
 * sample-clock-timed output task at a time: outputs on two modules of one
 * chassis cannot play at once (the second start is the driver's -50103);
 * channels that must play together belong in one list. */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_open_channels(const char *channels,
    float64 minVolts, float64 maxVolts, aoquad_outputs **outputs);

/* *count: the outputs' channel count; names (may be NULL): the channels as
 * the driver lists them, expanded and comma-separated ("cDAQ1Mod2/ao0,
 * cDAQ1Mod2/ao1"), cut and terminated with AOQUAD_ERROR_INVALID_ARGUMENT
 * when size bytes do not hold them. */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_channels(aoquad_outputs *outputs, int32 *count,
    char *names, int32 size);

/* Every function below that takes four arrays (or four levels) works on
 * outputs of four channels and is refused with AOQUAD_ERROR_INVALID_ARGUMENT
 * on any other count; its _n form takes any count, as an array of
 * nChannels pointers (nChannels must be the outputs' count), and otherwise
 * behaves as it does. */

/* Sets all four outputs at once to levels[0..3] (volts), software-timed.
 * The task stays open between calls, so repeated calls are fast. A set that
 * opens its task, and a start, first take the module from the levels task
 * of another handle of this process on it (whose next set opens its task
 * again). AOQUAD_ERROR_BUSY while a playback runs. */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_set(aoquad_outputs *outputs,
    const float64 levels[4]);

AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_set_n(aoquad_outputs *outputs,
    const float64 *levels, int32 nChannels);

/* Plays nObs scans (nObs >= 2) of the four arrays at rate scans per second
 * as one continuous, sample-clock-timed generation: every scan once, no gap
 * between blocks. blockLength scans are interleaved and handed to the
 * driver at a time (0: about 0.1 s of samples); the library never copies
 * the whole signal. Values outside the declared range are refused by the
 * driver before anything is played. Blocks until the playback has ended and
 * returns its final status, as aoquad_outputs_wait does. */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_play(aoquad_outputs *outputs,
    const float64 *ch0, const float64 *ch1, const float64 *ch2, const float64 *ch3,
    int64 nObs, float64 rate, int32 blockLength);
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_play_n(aoquad_outputs *outputs,
    const float64 *const *channels, int32 nChannels, int64 nObs, float64 rate,
    int32 blockLength);

/* As aoquad_outputs_play, but returns as soon as the generation runs (or
 * is armed, with a start_trigger setting).
 * The four arrays must stay valid and unchanged until aoquad_outputs_wait
 * has returned 0 or an error, or aoquad_outputs_abort or
 * aoquad_outputs_close has returned. */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_start(aoquad_outputs *outputs,
    const float64 *ch0, const float64 *ch1, const float64 *ch2, const float64 *ch3,
    int64 nObs, float64 rate, int32 blockLength);
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_start_n(aoquad_outputs *outputs,
    const float64 *const *channels, int32 nChannels, int64 nObs, float64 rate,
    int32 blockLength);

/* Waits up to timeoutSeconds (negative: without limit) for the playback
 * to end. AOQUAD_ERROR_TIMED_OUT while it goes on. Once it has ended,
 * returns its final status, the same on every call until the next start:
 * 0 when every scan was generated (the first driver warning, if one came),
 * AOQUAD_ERROR_ABORTED after an abort, or the failure's status. 0 at once when nothing was ever
 * started. */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_wait(aoquad_outputs *outputs,
    float64 timeoutSeconds);

/* *generated: scans per channel generated so far by the current or last
 * playback (0 before any, and while it is armed; what was generated before
 * a failure or abort), as the library last counted them: it counts at
 * least every 100 ms while a playback runs, and answers at once. */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_progress(aoquad_outputs *outputs,
    int64 *generated);

/* *rate: the rate the sample clock runs at for the current or last
 * playback, as the driver reports it (the clock is derived from a timebase
 * by a whole divisor, so that it may differ a little from the rate asked
 * for); 0 before any. */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_actual_rate(aoquad_outputs *outputs,
    float64 *rate);

/* Stops a running (or armed) playback within 100 ms and returns once the
 * library no longer reads the caller's arrays; the outputs hold the last
 * sample generated (with after_playback zero: they are at 0 V). 0 when
 * nothing runs. Where another thread's driver call for the playback is
 * under way and slow, abort returns within about 100 ms plus its own
 * driver calls, and that thread clears the task once its call returns. */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_abort(aoquad_outputs *outputs);

/* Aborts what runs, clears every task and frees the handle, even when a
 * driver call fails on the way (its status is returned). */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_close(aoquad_outputs *outputs);

/* Plays the nObs scans (nObs >= 2) of the four arrays over and over, with
 * no gap and no scan repeated or dropped at the seams: repeats times (then
 * the playback ends by itself and aoquad_outputs_wait returns 0), or until
 * aoquad_outputs_abort or aoquad_outputs_close when repeats is 0. Returns as
 * soon as the generation runs; wait, progress (scans generated over all
 * repeats), abort and close work on it as on a started playback, and the
 * arrays must stay valid and unchanged as for aoquad_outputs_start.
 * A waveform of up to 4,194,304 scans is written to the driver once, before
 * the start, and regenerated by it: the host's CPU is idle while it plays. A
 * longer one is streamed from the arrays, round and round, one block of
 * about 0.1 s at a time. Values outside the declared range are refused by
 * the driver before anything is played. Negative repeats, a count of scans
 * (repeats x nObs) beyond 2^63 - 1, NULL arrays and a rate that is not
 * finite or negative are refused before any driver call. */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_loop(aoquad_outputs *outputs,
    const float64 *ch0, const float64 *ch1, const float64 *ch2, const float64 *ch3,
    int64 nObs, float64 rate, int64 repeats);
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_loop_n(aoquad_outputs *outputs,
    const float64 *const *channels, int32 nChannels, int64 nObs, float64 rate,
    int64 repeats);

/* Prepares a stream: a continuous generation at rate scans per second of
 * the scans that aoquad_outputs_stream_write hands over, each generated
 * once. bufferScans is the driver's buffer (0: sized at the first write, as
 * the larger of about 0.5 s and twice that write; otherwise at least 2, the
 * fewest scans a buffered generation plays). The generation starts once
 * writes have filled the buffer, or at aoquad_outputs_stream_end if fewer
 * scans came (at least 2: a stream_end after 1 scan is refused, and the
 * stream goes on). From here until the stream has ended, set, play, start,
 * loop and stream_begin return AOQUAD_ERROR_BUSY on this handle. */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_stream_begin(aoquad_outputs *outputs,
    float64 rate, int32 bufferScans);

/* Appends nScans scans (nScans >= 0) of the four arrays to the stream. The
 * scans are copied: the arrays may be reused once it returns. A value
 * outside the declared range refuses the whole write
 * (AOQUAD_ERROR_INVALID_ARGUMENT, nothing taken; the stream goes on).
 * Blocks while the buffer is full, up to timeoutSeconds (negative: without
 * limit), and then returns AOQUAD_ERROR_TIMED_OUT; the stream goes on.
 * *written (may be NULL) receives the scans taken. When the generation has
 * failed (the driver's -200290: the writes came too late, and it never
 * generates a scan twice), this and every later write, and
 * aoquad_outputs_wait, return that status, and aoquad_last_error says how
 * many scans had been generated. AOQUAD_ERROR_NO_STREAM without a stream
 * begun on the handle, after aoquad_outputs_stream_end, or once the stream
 * has ended or was aborted; AOQUAD_ERROR_BUSY while a play, start or loop
 * runs. A blocked write never holds up set, abort, close, progress or wait
 * from other threads. */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_stream_write(aoquad_outputs *outputs,
    const float64 *ch0, const float64 *ch1, const float64 *ch2, const float64 *ch3,
    int32 nScans, float64 timeoutSeconds, int32 *written);
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_stream_write_n(aoquad_outputs *outputs,
    const float64 *const *channels, int32 nChannels, int32 nScans,
    float64 timeoutSeconds, int32 *written);

/* No more scans will come: the playback ends after the last scan written,
 * and aoquad_outputs_wait then returns 0. Returns at once. A second call
 * while the last scans play returns 0; AOQUAD_ERROR_NO_STREAM without a
 * stream, or once it has ended, failed or was aborted; AOQUAD_ERROR_ABORTED
 * when an abort came while it started the generation. */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_stream_end(aoquad_outputs *outputs);

/* Prepares a schedule: a continuous, non-regenerating generation at rate
 * scans per second of the segments that aoquad_outputs_schedule_add
 * appends, in order, with no scan between them. bufferScans is the
 * driver's buffer (0: about 0.5 s; otherwise at least 2). The library
 * writes a block of about 0.1 s (at most half the buffer) each time the
 * buffer has room for one. From here until the schedule has ended, set,
 * play, start, loop, stream_begin and schedule_begin return
 * AOQUAD_ERROR_BUSY on this handle, and so does stream_write. */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_schedule_begin(aoquad_outputs *outputs,
    float64 rate, int32 bufferScans);

/* Appends a segment: the nObs scans (nObs >= 1) of the nChannels arrays
 * (the outputs' count), played repeats times (repeats >= 1; repeats x nObs
 * at most 2^63 - 1), or, with repeats 0, over and over until another
 * segment is added or the schedule is ended, and then to the end of the
 * pass the library is writing when that call arrives: the next segment's
 * first scan follows the last scan of a whole pass (a looping segment plays
 * one pass at the least). The driver's buffer holds what the library has
 * written, so the change is heard at most one buffer and one pass after the
 * call. *segment (may be NULL) receives its number: 0, 1, 2, ... in order.
 * The library reads the arrays in place while the segment plays and never
 * copies them: they must stay valid and unchanged until the segment is
 * released (aoquad_outputs_schedule_status) or the schedule has ended. A
 * value outside the declared range (NaN included) refuses the segment with
 * AOQUAD_ERROR_INVALID_ARGUMENT, naming its scan, before it is taken; the
 * schedule goes on. Segments may be added before and after the start, from
 * any thread. AOQUAD_ERROR_NO_STREAM without a schedule begun on the
 * handle, after aoquad_outputs_schedule_end, or once it has ended or was
 * aborted; once it has failed, that failure's status. */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_schedule_add(aoquad_outputs *outputs,
    const float64 *const *channels, int32 nChannels, int64 nObs, int64 repeats,
    int64 *segment);

/* Starts the generation once its buffer is filled from the segments added
 * so far, or at once with all of them when they hold less than a buffer
 * (AOQUAD_ERROR_INVALID_ARGUMENT when they hold fewer than 2 scans; the
 * schedule goes on). With a start_trigger setting it arms and returns; the
 * first scan plays at the edge. When the segments run out before the end
 * (nothing looping, nothing added in time) the generation fails with the
 * driver's -200290, and wait and later adds return it, their text naming
 * the segment and scan after which it ran dry. AOQUAD_ERROR_BUSY once
 * started. */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_schedule_start(aoquad_outputs *outputs);

/* No more segments: the schedule ends after the last one (a looping last
 * segment at the end of its pass under way), and aoquad_outputs_wait then
 * returns 0. Returns at once; a second call returns 0. Before the start,
 * with no segment added, the schedule ends at once having played nothing;
 * with 1 scan added in all it is refused with
 * AOQUAD_ERROR_INVALID_ARGUMENT (the schedule goes on). */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_schedule_end(aoquad_outputs *outputs);

/* Of the current or last schedule: *playing, the segment now playing (-1
 * before the first scan and after the last), and *released, how many
 * segments from the first the library no longer reads, whose arrays may be
 * freed or reused (all of them once the schedule has ended). Either
 * pointer may be NULL. As the library last counted: at least every 100 ms
 * while it plays. */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_schedule_status(aoquad_outputs *outputs,
    int64 *playing, int64 *released);

/* Segment `segment` of the current or last schedule: *onsetScan, where it
 * began, in scans from the schedule's first scan (-1 while it has not
 * begun); *scansPlayed, how many of its scans have been generated (for a
 * looping segment over all its passes: passes = scansPlayed / nObs); and
 * *onsetSeconds, its onset on the library's clock, the playback's start
 * time (aoquad_outputs_start_time) plus onsetScan over the clock's actual
 * rate (NaN before it begins, and where the start time is NaN). Any
 * pointer may be NULL; AOQUAD_ERROR_INVALID_ARGUMENT for a number that was
 * never given out. */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_segment(aoquad_outputs *outputs, int64 segment,
    int64 *onsetScan, int64 *scansPlayed, float64 *onsetSeconds);

/* The library's clock, in seconds, monotonic (CLOCK_MONOTONIC on Linux, the
 * performance counter on Windows): the clock of the start times and
 * onsets, which a host can compare its own events with. */
AOQUAD_API float64 AOQUAD_CALL aoquad_clock(void);

/* *seconds: when the first scan of the current or last playback (play,
 * start, loop, stream or schedule) played, on the library's clock: the
 * earliest t - generated / rate over the generated counts the library
 * reads while it plays (t the clock read right after each), at the
 * clock's actual rate. NaN before it begins, while fewer than two counts
 * with scans generated were read, and where the counts show that the
 * generation does not run in real time (the estimates of successive counts
 * agree within 5 ms only when it does). */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_start_time(aoquad_outputs *outputs,
    float64 *seconds);

/* Settings that hold for every playback started after them, by name and
 * value (text); AOQUAD_ERROR_BUSY while a playback runs:
 *   start_trigger       "" (default: none), or a terminal such as
 *                       /cDAQ1/PFI0: the generation waits for a digital
 *                       edge there. start, loop and a stream's first full
 *                       buffer return once it is armed; play blocks until
 *                       the end; progress is 0 and wait times out while it
 *                       is armed; abort and close end it within 100 ms. A
 *                       terminal the device has not got fails the start
 *                       with the driver's status.
 *   start_trigger_edge  rising (default) or falling.
 *   after_playback      hold (default: the outputs keep the last sample
 *                       generated) or zero: once a playback's generation
 *                       has ended (completed, aborted, closed or failed),
 *                       every output is set to 0 V, software-timed, before
 *                       wait, play, abort or close return; a failure to
 *                       do so replaces a status of 0 or
 *                       AOQUAD_ERROR_ABORTED. Refused on outputs whose
 *                       declared range excludes 0 V.
 * An unknown name or a value the setting cannot take is
 * AOQUAD_ERROR_INVALID_ARGUMENT, with a text that lists what it takes. */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_configure(aoquad_outputs *outputs,
    const char *name, const char *value);
/* The value of the setting `name` as text, cut and terminated with
 * AOQUAD_ERROR_INVALID_ARGUMENT when size bytes do not hold it. */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_setting(aoquad_outputs *outputs,
    const char *name, char *value, int32 size);

/* The version of the library that is loaded (semantic versioning). */
AOQUAD_API int32 AOQUAD_CALL aoquad_version(int32 *major, int32 *minor, int32 *patch);

/* One line for any status: "success" for 0, each of the library's codes,
 * a driver's status by the driver's own text (when the driver can be
 * loaded), else "driver status N". AOQUAD_ERROR_INVALID_ARGUMENT for a NULL
 * or empty buffer, or one too small (the text is then cut and
 * terminated). */
AOQUAD_API int32 AOQUAD_CALL aoquad_status_text(int32 status, char *text, int32 size);

/* The calling thread's last failure or warning: returns its status (0 if
 * there was none) and writes into text (size bytes, always terminated when
 * size > 0) one line of what the library was doing, then the driver's
 * extended text when there is one. */
AOQUAD_API int32 AOQUAD_CALL aoquad_last_error(char *text, int32 size);

/* Which driver is in use (simulated or the vendor's), the file it was
 * loaded from, its version, and the product type of each device the
 * channels of the most recently opened live handle name (chassis first,
 * comma-separated): one "name: value" line each. */
AOQUAD_API int32 AOQUAD_CALL aoquad_driver_info(char *text, int32 size);

/* The devices the driver knows, one line each, "NAME\tPRODUCT\tCHANNELS\n":
 * the device's name, its product type, and its analog outputs as the
 * driver lists them (comma-separated, "cDAQ1Mod1/ao0, cDAQ1Mod1/ao1, ...";
 * empty for a chassis or a device without analog outputs), in the
 * driver's order; "" when it knows none. Cut and terminated with
 * AOQUAD_ERROR_INVALID_ARGUMENT when size bytes do not hold it; a NULL or
 * empty buffer is refused so before any driver call. Since version 1.2. */
AOQUAD_API int32 AOQUAD_CALL aoquad_devices(char *text, int32 size);

#ifdef __cplusplus
}
#endif

#endif /* AOQUAD_HOST_H */
