"""The host interface from Python's ctypes, without the aoquad package:
plays four sines for 10 s, waiting in short slices so that Ctrl+C lands
at once; Ctrl+C aborts the playback and is raised again, so the program
ends as an interrupted one, never as a success."""
import ctypes
import numpy as np

# A path; on Windows the zip's, as unpacked: r"C:\aoquad-1.3.0-win64\bin\aoquad.dll"
lib = ctypes.CDLL("./build/bin/libaoquad.so.1")
F64P, I32, I64, F64 = ctypes.POINTER(ctypes.c_double), ctypes.c_int32, ctypes.c_int64, ctypes.c_double
H = ctypes.c_void_p                               # the handle is a pointer, never the default int
for name, args in {"aoquad_outputs_open": [ctypes.c_char_p, F64, F64, ctypes.POINTER(H)],
                   "aoquad_outputs_start": [H] + [F64P] * 4 + [I64, F64, I32],
                   "aoquad_outputs_wait": [H, F64],
                   "aoquad_outputs_abort": [H], "aoquad_outputs_close": [H],
                   "aoquad_last_error": [ctypes.c_char_p, I32]}.items():
    getattr(lib, name).argtypes = args
    getattr(lib, name).restype = I32
TIMED_OUT = -1000004


def check(status):
    """Raises on a failure; the text is read at once, before another call replaces it."""
    if status < 0:
        text = ctypes.create_string_buffer(2048)
        lib.aoquad_last_error(text, len(text))
        raise RuntimeError(f"{status}: {text.value.decode('utf-8', 'replace')}")


rate = 100_000.0
t = np.arange(1_000_000) / rate
ch = [np.ascontiguousarray(0.5 * np.sin(2 * np.pi * f * t)) for f in (50, 100, 150, 200)]
ptr = [c.ctypes.data_as(F64P) for c in ch]       # keep `ch` alive until the playback ends
outputs = H()
check(lib.aoquad_outputs_open(None, -10.0, 10.0, ctypes.byref(outputs)))
try:
    check(lib.aoquad_outputs_start(outputs, *ptr, len(t), rate, 0))
    print("playing for 10 s; Ctrl+C stops it", flush=True)
    try:
        while (status := lib.aoquad_outputs_wait(outputs, 0.1)) == TIMED_OUT:
            pass
        check(status)
    except KeyboardInterrupt:
        lib.aoquad_outputs_abort(outputs)        # the outputs hold the last sample
        raise                                    # still an interruption for the caller
finally:
    lib.aoquad_outputs_close(outputs)
