/*
 * Control interface of the simulated chassis: the stand-in for the driver's
 * configuration utility, for tests and tools in the same process. Each
 * setting can also come from an environment variable (DAQMXSIM_TIME_SCALE,
 * DAQMXSIM_TRACE, DAQMXSIM_FAIL, DAQMXSIM_CAPTURE, DAQMXSIM_CAPTURE_LIMIT,
 * DAQMXSIM_TIMELINE, DAQMXSIM_DEVICES, DAQMXSIM_LATENCY, DAQMXSIM_WAIT_WAKES,
 * DAQMXSIM_TRIGGERS), read once at the first call of any function of the simulator; a control call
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
 * count, and drops the fault rules. Time scale, latency, wait wakes, trace
 * and capture settings stay. A call sleeping in its latency or a delay rule
 * is woken, not waited for: it carries on on the state the reset left. Returns once the threads of the generations it ended have finished
 * (a thread still in a done callback is not waited for; one in an every-N
 * callback is, unless the reset comes from that callback), so that a
 * program may exit right after it. */
DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_reset(void);

/* Replaces the devices, after a reset as daqmxsim_reset does: a list of
 * NAME=PRODUCT separated by ';', in the order the driver lists them, each
 * module named after its chassis and slot, <chassis>Mod<slot>. Products:
 * the chassis cDAQ-9181 (1 slot), cDAQ-9185 (4 slots) and cDAQ-9178 (8
 * slots), the modules NI 9263 (ao0:3) and NI 9264 (ao0:15). NULL or "" for
 * the default, the build's chassis (cDAQ1) as a cDAQ-9181 with an NI 9263
 * in slot 1. -1 when the list cannot be used: the default devices stand
 * then, and every driver call fails, quoting the list, until a list that
 * can be used is set. A reset keeps the devices. */
DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_set_devices(const char *devices);

/* Factor on every generation's duration: 1 is real time, 0 is instant,
 * 1000 the slowest. Any other value is refused (-1) and the old one kept. */
DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_set_time_scale(double scale);

/* Milliseconds every driver call spends before it reaches the chassis, as
 * a networked chassis's round trip, from 0 (the default) to 1000; the
 * two calls the driver answers locally (DAQmxGetErrorString and
 * DAQmxGetExtendedErrorInfo) have none. The time is spent outside the
 * simulator's lock. Any other value is refused (-1) and the old one kept. */
DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_set_latency(double milliseconds);

/* 1 (the default): a stop, abort or clear from another thread ends a
 * DAQmxWaitUntilTaskDone blocked on the task at once. 0: the strictest
 * driver; such a wait goes on until the moment the generation would have
 * ended by itself, or its own timeout (-200088 then if the task was
 * cleared meanwhile). A device reset ends it at once either way. Any other
 * value is refused (-1) and the old one kept. */
DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_set_wait_wakes(int wakes);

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
 * one CSV row "task,start,end,scans,status,channels" per sample-clock
 * generation when it ends, written before its waiters return; NULL or "" turns it
 * off. -1 (and the old setting kept) when the file cannot be opened or
 * written. A row that later cannot be written makes every driver call
 * fail, quoting the file, until the timeline is set again. */
DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_set_timeline(const char *path);

/* The voltage each of the four outputs ao0:3 of the build's chassis's
 * module in slot 1 (cDAQ1Mod1) holds now, output 0 first; -1 when the
 * devices have no such module. */
DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_get_outputs(double levels[4]);

/* The voltage one analog output ("cDAQ1Mod3/ao7") holds now; -1 for a name
 * that is not one output of the devices. */
DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_get_output(const char *channel, double *volts);

/* Edges for the start triggers: "TERMINAL@SECONDS,..." (DAQMXSIM_TRIGGERS).
 * Every arm on TERMINAL (a task started with a start trigger on it) gets one
 * edge SECONDS after it, scaled by the time scale (at once at time scale
 * 0), from the first entry that names TERMINAL, in any case; NULL or "" for
 * none. -1 when an entry cannot be parsed: every driver call then fails,
 * quoting it, until a schedule that parses is set. A reset keeps it. */
DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_set_triggers(const char *schedule);

/* An edge on a trigger terminal of the devices ("/cDAQ1/PFI0", in any
 * case), rising and falling at once: every task armed on it starts
 * generating now; with none armed it is lost. Traced as trigger(TERMINAL).
 * -1 for NULL or a terminal that no chassis of the devices has. */
DAQMXSIM_API int DAQMXSIM_CDECL daqmxsim_fire_trigger(const char *terminal);

/* The simulator's clock now: unscaled seconds since its first call, as the
 * timeline's start and end columns count them. */
DAQMXSIM_API double DAQMXSIM_CDECL daqmxsim_clock(void);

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
