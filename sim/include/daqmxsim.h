/*
 * Control interface of the simulated chassis: the stand-in for the driver's
 * configuration utility, for tests and tools in the same process. Each
 * setting can also come from an environment variable (DAQMXSIM_TIME_SCALE,
 * DAQMXSIM_TRACE, DAQMXSIM_FAIL, DAQMXSIM_CAPTURE, DAQMXSIM_CAPTURE_LIMIT,
 * DAQMXSIM_TIMELINE), read
 * once at the first call of any function of the simulator; a control call
 * made afterwards overrides it. Any other variable whose name starts with
 * DAQMXSIM_ is taken for a misspelt setting: every driver call then fails,
 * naming it, and no control call overrides that. Paths are UTF-8, on
 * Windows too. Every function returns 0 on success and -1 on failure.
 */
#ifndef DAQMXSIM_H
#define DAQMXSIM_H

#if defined(_WIN32)
#  define DAQMXSIM_CDECL __cdecl
#  if defined(DAQMXSIM_BUILDING)
#    define DAQMXSIM_API __declspec(dllexport)
#  else
#    define DAQMXSIM_API
#  endif
#else
#  define DAQMXSIM_CDECL
#  if defined(DAQMXSIM_BUILDING)
#    define DAQMXSIM_API __attribute__((visibility("default")))
#  else
#    define DAQMXSIM_API
#  endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Aborts and forgets every task without done events, sets the outputs to
 * 0 V, restarts the trace's task numbers (#1, #2, ...: the handles never
 * repeat in a process), the per-function call counts and the generation
 * count, and drops the fault rules. Time scale, trace and capture settings
 * stay. Returns once the threads of the generations it ended have finished
 * (a thread still in a done callback is not waited for; one in an every-N
 * callback is, unless the reset comes from that callback), so that a
 * program may exit right after it. */
DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_reset(void);

/* Factor on every generation's duration: 1 is real time, 0 is instant,
 * 1000 the slowest. Any other value is refused (-1) and the old one kept. */
DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_set_time_scale(double scale);

/* Appends one line per driver call to this file; NULL or "" turns the trace
 * off. -1 (and the old setting kept) when the file cannot be opened. A file
 * that later cannot take a line makes every driver call fail, quoting it,
 * until the trace is set again. */
DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_set_trace(const char *path);

/* Installs fault rules, replacing the old ones; NULL or "" for none. -1 when
 * a rule cannot be parsed: every driver call then fails, quoting it, until
 * rules that parse are set or the simulator is reset. */
DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_set_fail(const char *rules);

/* Starts a new WAV capture of every sample generated under the sample clock
 * (the file is truncated and gets an empty capture's header at once); NULL
 * or "" turns capture off. -1 (and capture off) when the file cannot be
 * opened or written. A file (or the next numbered one) that later cannot
 * be opened or written makes every driver call fail, quoting it, until the
 * capture is set again. */
DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_set_capture(const char *path);

/* The most bytes of samples one capture may write over all its numbered
 * files (DAQMXSIM_CAPTURE_LIMIT; 16 GiB by default, 0 for no limit). A
 * generation whose capture would pass it ends with -209800 at the last scan
 * that fits, its text naming the setting; the capture keeps what it holds.
 * A new capture (daqmxsim_set_capture) starts the count anew. */
DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_set_capture_limit(unsigned long long bytes);

/* Starts a new timeline (the file is truncated and gets its header line):
 * one CSV row "task,start,end,scans,status" per sample-clock generation
 * when it ends, written before its waiters return; NULL or "" turns it
 * off. -1 (and the old setting kept) when the file cannot be opened or
 * written. A row that later cannot be written makes every driver call
 * fail, quoting the file, until the timeline is set again. */
DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_set_timeline(const char *path);

/* The voltage each of the four outputs holds now, output 0 first. */
DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_get_outputs(double levels[4]);

/* The number of tasks created and not yet cleared. */
DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_live_tasks(void);

/* Bytes of sample memory the simulator has allocated since the process
 * started (never reset): a benchmark's view of buffer reuse. */
DAQMXSIM_API unsigned long long DAQMXSIM_CDECL daqmxsim_sample_bytes_allocated(void);

/* Bytes of sample memory the simulator holds now: the buffers of the tasks
 * not yet cleared, and the one spare buffer kept after a clear for the next
 * task (only a buffer of at most 64 MiB is kept; daqmxsim_reset frees it). */
DAQMXSIM_API unsigned long long DAQMXSIM_CDECL daqmxsim_sample_bytes_held(void);

#ifdef __cplusplus
}
#endif

#endif /* DAQMXSIM_H */
