"""Plays two seconds of four sines on ao0 to ao3 with the aoquad package,
first as one blocking call, then in the background while the program
reports its progress; the outputs end at 0 V."""
import numpy as np
import aoquad

rate = 100_000
t = np.arange(2 * rate) / rate
signal = np.stack([0.5 * np.sin(2 * np.pi * f * t) for f in (50, 100, 150, 200)])  # (4, n) volts

with aoquad.Outputs() as outputs:             # Outputs(device=None, volts=(-10.0, 10.0))
    outputs.set([0.0, 0.0, 0.0, 0.0])         # software-timed, at once
    outputs.play(signal, rate)                # blocks; Ctrl+C aborts it
    playback = outputs.start(signal, rate)    # returns at once
    while not playback.wait(timeout=0.5):     # Ctrl+C in wait aborts it too
        print(f"{playback.generated} of {playback.scans} scans")
    print(f"played {playback.generated} scans, status {playback.status}")
    outputs.set([0.0, 0.0, 0.0, 0.0])
