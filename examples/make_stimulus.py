"""Writes the example stimulus for `aoquad-run play`: 2 s at 10,000 scans/s,
four 16-bit channels (about 160 kB), which play as -1..1 V:
ao0 a 2 Hz sine, ao1 a chirp from 5 to 40 Hz, ao2 10 ms pulses every
0.25 s, ao3 a ramp from -1 to 1 V.

usage: python3 make_stimulus.py OUTPUT.wav
"""
import array
import math
import sys
import wave

RATE, SECONDS = 10_000, 2.0
FULL = 32767

samples = array.array("h")
n = int(RATE * SECONDS)
for i in range(n):
    t = i / RATE
    chirp_phase = 2 * math.pi * (5 * t + (40 - 5) / (2 * SECONDS) * t * t)
    values = (0.8 * math.sin(2 * math.pi * 2 * t),
              0.5 * math.sin(chirp_phase),
              0.9 if (t % 0.25) < 0.01 else 0.0,
              -1 + 2 * i / (n - 1))
    samples.extend(round(v * FULL) for v in values)
if sys.byteorder != "little":
    samples.byteswap()
with wave.open(sys.argv[1], "wb") as f:
    f.setnchannels(4)
    f.setsampwidth(2)
    f.setframerate(RATE)
    f.writeframes(samples.tobytes())
