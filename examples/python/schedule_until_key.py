"""A stimulus looped until a key press, then replaced: the probe plays over
and over until Enter comes on standard input; the target then follows it,
at the end of the probe's pass under way. The key's time and the target's
onset are both on the library's clock, aoquad.clock()."""
import sys

import numpy as np

import aoquad

rate = 100_000
t = np.arange(10_000) / rate  # 0.1 s a pass
probe = np.tile(0.3 * np.sin(2 * np.pi * 500 * t), (4, 1))
target = np.tile(0.8 * np.sin(2 * np.pi * 1000 * t), (4, 1))

with aoquad.Outputs(volts=(-1, 1)) as outputs:
    with outputs.schedule(rate) as s:
        looped = s.add(probe, repeats=None)  # until the next segment comes
        s.start()
        print("press Enter to replace the probe", flush=True)
        sys.stdin.readline()
        pressed = aoquad.clock()
        answer = s.add(target)
    # Here the target has played.

print(f"the probe played {looped.passes} passes")
if answer.onset_seconds is None:  # not in real time: the simulated chassis at time scale 0
    print("the target's onset is not known in seconds")
else:
    print(f"the target began {1000 * (answer.onset_seconds - pressed):.1f} ms after the key")
