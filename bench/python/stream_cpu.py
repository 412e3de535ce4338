"""The host's cost of streaming from Python: numpy blocks of 10,000 scans
written with Stream.write at 100,000 scans/s (four outputs) for 10 s on the
simulated chassis at time scale 1, capture off. Measures the process's CPU
time (user + system, the simulator's generation in the same process
included) against the wall time of the stream. Goal: at most 5 %, and no
underflow.

usage: python3 stream_cpu.py <folder of the aoquad package> <library> [seconds]
"""
import os
import resource
import sys
import time

sys.path.insert(0, sys.argv[1])
for name in [n for n in os.environ if n.startswith("DAQMXSIM_")]:
    del os.environ[name]
os.environ["DAQMXSIM_TIME_SCALE"] = "1"

import numpy as np  # noqa: E402
import aoquad  # noqa: E402

RATE, BLOCK, GOAL = 100_000, 10_000, 0.05
seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 10.0
aoquad.load_library(sys.argv[2])

# A few distinct blocks, as a program that computes them would hand over.
t = np.arange(BLOCK) / RATE
blocks = [np.stack([0.5 * np.sin(2 * np.pi * (50 + 10 * k) * t + c) for c in range(4)])
          for k in range(8)]
count = int(seconds * RATE) // BLOCK

with aoquad.Outputs() as outputs:
    cpu0, wall0 = resource.getrusage(resource.RUSAGE_SELF), time.perf_counter()
    with outputs.stream(RATE) as stream:
        for k in range(count):
            stream.write(blocks[k % len(blocks)])
    cpu1, wall1 = resource.getrusage(resource.RUSAGE_SELF), time.perf_counter()

user, system = cpu1.ru_utime - cpu0.ru_utime, cpu1.ru_stime - cpu0.ru_stime
cpu = user + system
wall = wall1 - wall0
share = cpu / wall
print(f"streamed {stream.generated:,} scans in blocks of {BLOCK:,} at {RATE:,} scans/s: "
      f"wall {wall:.2f} s, CPU {cpu:.3f} s (user {user:.3f}, system {system:.3f}) = "
      f"{100 * share:.2f} % of the wall time "
      f"(goal <= {100 * GOAL:.0f} %), status {stream.status}")
sys.exit(0 if share <= GOAL and stream.status == 0 else 1)
