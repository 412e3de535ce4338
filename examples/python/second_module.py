"""Outputs of any list of channels, played in step by one task: the four
of the module in slot 2, then all sixteen of the one in slot 1 and two of
slot 2 together, one row of the signal per output."""
import numpy as np
import aoquad

rate = 10_000
t = np.arange(rate // 2) / rate                # half a second

with aoquad.Outputs(channels="cDAQ1Mod2/ao0:3") as outputs:           # the module in slot 2
    signal = np.stack([0.5 * np.sin(2 * np.pi * 10 * (c + 1) * t) for c in range(4)])
    outputs.play(signal, rate)                 # (4, n): one row per output

with aoquad.Outputs(channels="cDAQ1Mod1/ao0:15,cDAQ1Mod2/ao2:3") as outputs:
    print(f"{len(outputs.channels)} outputs: {outputs.channels[0]} to {outputs.channels[-1]}")
    ramps = np.stack([np.linspace(0, 0.05 * (c + 1), t.size) for c in range(18)])
    outputs.play(ramps, rate)                  # (18, n), in the list's order
    outputs.set(np.zeros(18))                  # one level per output
