"""Time to draw a 60 s capture at 100,000 scans/s (4 channels of float64,
192 MB, 30 generations of 2 s with a timeline) with `aoquad.plot.render`,
beyond the interpreter's start and the imports. Goal: under 2 s.

usage: python3 plot_bench.py <folder of the aoquad package> [repetitions]
"""
import os
import sys
import tempfile
import time

sys.path.insert(0, sys.argv[1])
started = time.perf_counter()
import numpy as np  # noqa: E402
from matplotlib.backends import backend_agg  # noqa: E402,F401
from matplotlib import figure  # noqa: E402,F401
from aoquad.plot import render  # noqa: E402
from aoquad.wavfile import write_wav  # noqa: E402
imports = time.perf_counter() - started

RATE, SECONDS, GENERATIONS, GOAL = 100_000, 60, 30, 2.0
repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 5

with tempfile.TemporaryDirectory(prefix="aoquad-plot-bench-") as folder:
    capture = os.path.join(folder, "capture.wav")
    timeline = os.path.join(folder, "timeline.csv")
    picture = os.path.join(folder, "capture.png")
    t = np.arange(RATE * SECONDS) / RATE
    signal = np.stack([np.sin(2 * np.pi * f * t) for f in (1, 10, 100, 1000)], axis=1)
    del t
    write_wav(capture, signal, RATE)
    del signal
    scans = RATE * SECONDS // GENERATIONS
    with open(timeline, "w") as f:
        f.write("task,start,end,scans,status\n")
        for g in range(GENERATIONS):
            start = g * (scans / RATE + 0.02)
            f.write(f"1,{start:.6f},{start + scans / RATE:.6f},{scans},0\n")
    times = []
    for _ in range(repetitions):
        begin = time.perf_counter()
        render(capture, picture, timeline)
        times.append(time.perf_counter() - begin)
    times.sort()
    median = times[len(times) // 2]
    print(f"imports {imports:.2f} s; drawing {RATE * SECONDS:,} scans in {GENERATIONS} "
          f"generations: median {median:.3f} s, max {times[-1]:.3f} s over {repetitions} "
          f"(goal < {GOAL} s)")
    sys.exit(0 if times[-1] < GOAL else 1)
