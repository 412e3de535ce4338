/*
 * aoquad for programs: gapless, interruptible playback on the four analog
 * outputs (ao0:3) of a C-series module, with status codes and readable
 * errors. Plain C (C99 and C++), cdecl, exported under plain names; usable
 * from MATLAB's loadlibrary and Python's ctypes.
 *
 * Nothing here prints, reads standard input or waits for a key. Every
 * function returns a status:
 *   0                 success
 *   > 0               a driver warning (the operation did its work)
 *   < 0               a driver error, or one of the AOQUAD_ERROR_ codes below
 * aoquad_last_error() describes the calling thread's last failure or warning.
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

/* The library's own status codes: never equal to a driver's code. */
#define AOQUAD_ERROR_INVALID_ARGUMENT (-1000001) /* refused before any driver call */
#define AOQUAD_ERROR_INVALID_HANDLE   (-1000002) /* NULL, closed or never opened */
#define AOQUAD_ERROR_BUSY             (-1000003) /* a playback runs on this handle */
#define AOQUAD_ERROR_TIMED_OUT        (-1000004) /* wait: the playback goes on */
#define AOQUAD_ERROR_OUT_OF_MEMORY    (-1000005) /* memory or a thread was refused */
#define AOQUAD_ERROR_DRIVER_MISSING   (-1000006) /* the driver or one of its functions */
#define AOQUAD_ERROR_ABORTED          (-1000007) /* wait: the playback was aborted */

/* The four outputs of one module. Opaque: only the library reads it. */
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

/* Sets all four outputs at once to levels[0..3] (volts), software-timed.
 * The task stays open between calls, so repeated calls are fast.
 * AOQUAD_ERROR_BUSY while a playback runs. */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_set(aoquad_outputs *outputs,
    const float64 levels[4]);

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

/* As aoquad_outputs_play, but returns as soon as the generation runs.
 * The four arrays must stay valid and unchanged until aoquad_outputs_wait
 * has returned 0 or an error, or aoquad_outputs_abort or
 * aoquad_outputs_close has returned. */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_start(aoquad_outputs *outputs,
    const float64 *ch0, const float64 *ch1, const float64 *ch2, const float64 *ch3,
    int64 nObs, float64 rate, int32 blockLength);

/* Waits up to timeoutSeconds (negative: without limit) for the playback
 * to end. AOQUAD_ERROR_TIMED_OUT while it goes on. Once it has ended,
 * returns its final status, the same on every call until the next start:
 * 0 when every scan was generated (the first driver warning, if one came),
 * AOQUAD_ERROR_ABORTED after an abort, or the failure's status. 0 at once when nothing was ever
 * started. */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_wait(aoquad_outputs *outputs,
    float64 timeoutSeconds);

/* *generated: scans per channel generated so far by the current or last
 * playback (0 before any; what was generated before a failure or abort). */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_progress(aoquad_outputs *outputs,
    int64 *generated);

/* Stops a running playback within 100 ms and returns once the library no
 * longer reads the caller's arrays; the outputs hold the last sample
 * generated. 0 when nothing runs. */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_abort(aoquad_outputs *outputs);

/* Aborts what runs, clears every task and frees the handle, even when a
 * driver call fails on the way (its status is returned). */
AOQUAD_API int32 AOQUAD_CALL aoquad_outputs_close(aoquad_outputs *outputs);

/* The calling thread's last failure or warning: returns its status (0 if
 * there was none) and writes into text (size bytes, always terminated when
 * size > 0) one line of what the library was doing, then the driver's
 * extended text when there is one. */
AOQUAD_API int32 AOQUAD_CALL aoquad_last_error(char *text, int32 size);

/* Which driver is in use (simulated or the vendor's), the file it was
 * loaded from, its version, and the product type of the device of the most
 * recently opened live handle: one "name: value" line each. */
AOQUAD_API int32 AOQUAD_CALL aoquad_driver_info(char *text, int32 size);

#ifdef __cplusplus
}
#endif

#endif /* AOQUAD_HOST_H */
