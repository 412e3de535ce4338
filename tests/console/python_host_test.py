"""A lab user's Python host: loads the library with ctypes, declares the
argument and result types, plays a short signal, and opens, writes and
closes the single-point output on the simulated chassis.

usage: python_host_test.py <aoquad library> <simulated chassis library>
"""
import atexit
import ctypes
import os
import shutil
import sys
import tempfile
import unittest

LIBRARY, CHASSIS = sys.argv[1], sys.argv[2]

# The simulated chassis reads its settings at its first call.
os.environ["DAQMXSIM_TIME_SCALE"] = "0"
SCRATCH = tempfile.mkdtemp(prefix="aoquad-python-")
atexit.register(shutil.rmtree, SCRATCH, ignore_errors=True)
TRACE = os.path.join(SCRATCH, "trace.txt")
os.environ["DAQMXSIM_TRACE"] = TRACE

aoquad = ctypes.CDLL(LIBRARY)
Samples = ctypes.POINTER(ctypes.c_double)
aoquad.aoquad_play_4ch.argtypes = [Samples] * 4 + [ctypes.c_int32, ctypes.c_double, ctypes.c_int32]
aoquad.aoquad_play_4ch.restype = ctypes.c_int32
aoquad.aoquad_play_4ch_init_ptp.argtypes = [ctypes.c_double, Samples]
aoquad.aoquad_play_4ch_init_ptp.restype = ctypes.c_void_p
aoquad.aoquad_play_4ch_ptp.argtypes = [ctypes.c_void_p, Samples]
aoquad.aoquad_play_4ch_ptp.restype = ctypes.c_int32
aoquad.aoquad_play_4ch_stop_ptp.argtypes = [ctypes.c_void_p]
aoquad.aoquad_play_4ch_stop_ptp.restype = ctypes.c_int32
aoquad.mySinus.argtypes = [Samples, ctypes.c_int32] + [ctypes.c_double] * 4
aoquad.mySinus.restype = None

# The same simulator instance the library loaded from its folder.
chassis = ctypes.CDLL(CHASSIS)
chassis.daqmxsim_get_outputs.argtypes = [Samples]
chassis.daqmxsim_live_tasks.restype = ctypes.c_int


def outputs():
    levels = (ctypes.c_double * 4)()
    chassis.daqmxsim_get_outputs(levels)
    return list(levels)


class PythonHost(unittest.TestCase):
    def test_plays_a_short_sine_block_by_block(self):
        n = 1000
        channels = [(ctypes.c_double * n)() for _ in range(4)]
        for c, channel in enumerate(channels):
            aoquad.mySinus(channel, n, 1000.0, 1.0 + c, 0.5, 0.0)
        self.assertEqual(aoquad.aoquad_play_4ch(*channels, n, 1000.0, 250), 0)
        with open(TRACE) as trace:
            writes = [line for line in trace if line.startswith("DAQmxWriteAnalogF64")]
        self.assertEqual(len(writes), 4)
        self.assertEqual(chassis.daqmxsim_live_tasks(), 0)

    def test_sets_levels_through_the_single_point_output(self):
        levels = (ctypes.c_double * 4)(0.0, 0.0, 0.0, 0.0)
        task = aoquad.aoquad_play_4ch_init_ptp(10.0, levels)
        self.assertTrue(task)
        for value in (0.1, -0.2, 0.0):
            levels[:] = [value] * 4
            self.assertEqual(aoquad.aoquad_play_4ch_ptp(task, levels), 0)
            self.assertEqual(outputs(), [value] * 4)
        self.assertEqual(aoquad.aoquad_play_4ch_stop_ptp(task), 0)
        self.assertEqual(chassis.daqmxsim_live_tasks(), 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
