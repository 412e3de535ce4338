/*
 * aoquad: play analog voltage signals on the four analog outputs (ao0:3) of
 * the module in slot 1 of a cDAQ chassis, through the NI-DAQmx driver.
 *
 * Plain C. Every function uses the platform's default C calling convention
 * (cdecl) and is exported under its plain name.
 *
 * Output functions print their progress and driver errors on standard output.
 * After a failure they print "End of program, press Enter key to quit" and
 * read one character from standard input before they return.
 *
 * The library exports a function named main (the interactive pulse test),
 * and this header declares it as int main(void), for numerical
 * environments that read the header to call it. A C or C++ program with a
 * main of its own defines AOQUAD_NO_MAIN before it includes this header:
 *
 *     #define AOQUAD_NO_MAIN
 *     #include "aoquad.h"
 *
 *     int main(int argc, char **argv) { ... }
 *
 * Without it, the compiler reports conflicting types for 'main'.
 *
 * The base types (int32, float64, TaskHandle, ...) are the driver's, and
 * defined as its own header defines them: a host may include both.
 */
#ifndef AOQUAD_H
#define AOQUAD_H

#include "aoquad_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* --- Signal preparation: no allocation, no driver, always return 0. ----- */

/* Interleaves four channels of nSample samples scan by scan into dest
 * (room for 4*nSample): dest[4*i+c] = channel c's sample i. */
AOQUAD_API int32 AOQUAD_CALL prepareSignalInterleaved4Ch(float64 *dest,
    const float64 *ch0, const float64 *ch1, const float64 *ch2,
    const float64 *ch3, int32 nSample);

/* Writes first[0..nSample) then second[0..nSample) into dest
 * (room for 2*nSample). */
AOQUAD_API int32 AOQUAD_CALL prepareSignalNonInterleaved(float64 *dest,
    const float64 *first, const float64 *second, int32 nSample);

/* Copies nSample samples, bit for bit. */
AOQUAD_API int32 AOQUAD_CALL prepareSignal1Ch(float64 *dest,
    const float64 *src, int32 nSample);

/* The same copy as prepareSignal1Ch, under a second name. */
AOQUAD_API int32 AOQUAD_CALL convertDoubleToFloat64(float64 *dest,
    const float64 *src, int32 nSample);

/* Prints a listing of at most ten values on standard output, e.g.
 * "[+0.100] (1 samples)". A count of 0 or less prints "[] (N samples)"
 * and reads nothing. */
AOQUAD_API int32 AOQUAD_CALL printSignal(const float64 *samples,
    int32 nSample);

/* dest[i] = amplitude * sin(i * 6.2831852 * frequency / samplingRate + phase)
 * for 0 <= i < nSample. Rate in samples per second, frequency in hertz,
 * amplitude in volts, phase in radians. */
AOQUAD_API void AOQUAD_CALL mySinus(float64 *dest, int32 nSample,
    float64 samplingRate, float64 frequency, float64 amplitude,
    float64 phase);

/* --- Block playback. ---------------------------------------------------- */

/* Plays four channels of nObs samples (volts, -1.0 to +1.0) at rate samples
 * per second per channel, in blocks of nSamplePerChannel samples per
 * channel; samples after the last whole block are not played. The arrays
 * are only read. Returns 0 on success, 1 on failure. */
AOQUAD_API int32 AOQUAD_CALL aoquad_play_4ch(const float64 *ch0,
    const float64 *ch1, const float64 *ch2, const float64 *ch3,
    int32 nObs, float64 rate, int32 nSamplePerChannel);

/* aoquad_play_4ch with a fuller console trace. Returns 0 or 1 likewise. */
AOQUAD_API int32 AOQUAD_CALL genX4(const float64 *ch0, const float64 *ch1,
    const float64 *ch2, const float64 *ch3, int32 nObs, float64 rate,
    int32 nSamplePerChannel);

/* The players' done handler, called by the driver when a generation ends:
 * on a negative status it prints the driver's error and clears the task.
 * Always returns 0. */
AOQUAD_API int32 AOQUAD_CALL DoneCallback(TaskHandle taskHandle,
    int32 status, void *callbackData);

/* Does nothing; returns 0. */
AOQUAD_API int32 AOQUAD_CALL sequenceOnCDAQ(void);

/* --- Single-point output. ----------------------------------------------- */

/* Opens a software-timed task on the four outputs and sets them to
 * levels[0..3] (volts, -1.0 to +1.0). The first argument is not used.
 * Prints the handle as a decimal integer at least two columns wide; a handle
 * wider than 32 bits is printed with all its digits.
 * Returns the task handle, or 0 on failure. */
AOQUAD_API TaskHandle AOQUAD_CALL aoquad_play_4ch_init_ptp(float64 unused,
    const float64 *levels);

/* Sets all four outputs at once to levels[0..3] (volts). Prints nothing on
 * success. Returns 0, or 1 on failure, after which the task is gone. */
AOQUAD_API int32 AOQUAD_CALL aoquad_play_4ch_ptp(TaskHandle taskHandle,
    const float64 *levels);

/* Stops and clears the task. Returns 0, or 1 on failure. */
AOQUAD_API int32 AOQUAD_CALL aoquad_play_4ch_stop_ptp(TaskHandle taskHandle);

/* --- Console tests. All return 0; testSignal and testSinus return 1 only
 * when they cannot allocate their signal. ------------------------------- */

/* Plays a fixed 10-sample signal at 10 samples per second. */
AOQUAD_API int32 AOQUAD_CALL testSignal(void);

/* Plays four sines of 6,000,000 samples at 100,000 samples per second. */
AOQUAD_API int32 AOQUAD_CALL testSinus(void);

/* Interactive pulse test on the single-point output, driven from
 * standard input. */
AOQUAD_API int32 AOQUAD_CALL testPTP(void);

/* Runs testPTP; returns 0. A host program that has a main of its own
 * defines AOQUAD_NO_MAIN before it includes this header. Declared with int,
 * which C and C++ require of a main: the same 32 bits as int32. */
#if !defined(AOQUAD_NO_MAIN)
AOQUAD_API int AOQUAD_CALL main(void);
#endif

#ifdef __cplusplus
}
#endif

#endif /* AOQUAD_H */
