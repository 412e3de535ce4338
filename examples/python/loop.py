"""A function generator: a 100 Hz sine on ao0 and a 100 Hz square wave on
ao1, repeated without a gap until three seconds have passed or Ctrl+C
stops them; then a burst of five periods on ao2."""
import numpy as np
import aoquad

rate = 100_000
phase = np.arange(1000) / 1000                 # one period: 1000 scans, 100 Hz
period = np.zeros((4, phase.size))
period[0] = 0.5 * np.sin(2 * np.pi * phase)
period[1] = np.where(phase < 0.5, 0.5, -0.5)

with aoquad.Outputs() as outputs:
    looping = outputs.loop(period, rate)       # until aborted; returns at once
    print("looping; Ctrl+C stops it")
    looping.wait(timeout=3.0)                  # the program may do anything here
    looping.abort()                            # the outputs hold the last sample
    print(f"{looping.generated} scans, {looping.generated // phase.size} periods")

    burst = np.zeros((4, phase.size))
    burst[2] = 0.5 * np.sin(2 * np.pi * phase)
    outputs.loop(burst, rate, repeats=5).wait()   # 5000 scans, then it ends
