"""The console interface from Python's ctypes: one block played by
aoquad_play_4ch, then the single-point output set twice and closed. The
library prints its progress on the process's standard output."""
import ctypes

# A 64-bit Python loads only a 64-bit library, a 32-bit one only a 32-bit one.
# On Windows the zip's, as unpacked: r"C:\aoquad-1.3.0-win64\bin\aoquad.dll"; CDLL, not WinDLL.
lib = ctypes.CDLL("./build/bin/libaoquad.so.1")
F64P = ctypes.POINTER(ctypes.c_double)
lib.aoquad_play_4ch.argtypes = [F64P] * 4 + [ctypes.c_int32, ctypes.c_double, ctypes.c_int32]
lib.aoquad_play_4ch.restype = ctypes.c_int32
lib.aoquad_play_4ch_init_ptp.argtypes = [ctypes.c_double, F64P]
lib.aoquad_play_4ch_init_ptp.restype = ctypes.c_void_p    # the task handle: never cut to 32 bits
lib.aoquad_play_4ch_ptp.argtypes = [ctypes.c_void_p, F64P]
lib.aoquad_play_4ch_ptp.restype = ctypes.c_int32
lib.aoquad_play_4ch_stop_ptp.argtypes = [ctypes.c_void_p]
lib.aoquad_play_4ch_stop_ptp.restype = ctypes.c_int32

ramp = (ctypes.c_double * 100)(*[i / 100 for i in range(100)])   # volts, -1 to 1
if lib.aoquad_play_4ch(ramp, ramp, ramp, ramp, 100, 1000.0, 100) != 0:
    raise SystemExit("aoquad_play_4ch failed")
levels = (ctypes.c_double * 4)(0.0, 0.0, 0.0, 0.0)
task = lib.aoquad_play_4ch_init_ptp(0.0, levels)                 # None on failure
if task is None:
    raise SystemExit("aoquad_play_4ch_init_ptp failed")
levels[:] = [0.1, 0.2, 0.3, 0.4]
status = lib.aoquad_play_4ch_ptp(task, levels)                   # 1 on failure: the task is gone
if status == 0:
    status = lib.aoquad_play_4ch_stop_ptp(task)
raise SystemExit(status)
