"""A trial as one schedule: a tone, a pause, a second tone three times and a
third, back to back in one generation. Where each began is written to
onsets.csv beside the onsets planned (each the sum of the scans before it),
and the two are compared."""
import csv

import numpy as np

import aoquad

rate = 100_000
t = np.arange(20_000) / rate  # 0.2 s


def tone(hz):
    return np.tile(0.5 * np.sin(2 * np.pi * hz * t), (4, 1))  # on ao0 to ao3


with aoquad.Outputs(volts=(-1, 1)) as outputs:
    with outputs.schedule(rate) as s:
        trial = [("tone A", s.add(tone(440))),
                 ("pause", s.add(np.zeros((4, 1)), repeats=30_000)),  # 0.3 s of 0 V
                 ("tone B x 3", s.add(tone(660), repeats=3)),
                 ("tone C", s.add(tone(880)))]
        s.start()
    # Here every segment has played.

planned = np.cumsum([0] + [seg.scans * seg.repeats for _, seg in trial[:-1]])
with open("onsets.csv", "w", newline="") as f:
    out = csv.writer(f)
    out.writerow(["segment", "onset_scan", "onset_seconds", "planned_scan"])
    for (name, seg), scan in zip(trial, planned):
        out.writerow([name, seg.onset_scan, seg.onset_seconds, scan])
        # None where the generation did not run in real time (time scale 0).
        when = "?" if seg.onset_seconds is None else f"{seg.onset_seconds:.6f} s"
        print(f"{name:10} at scan {seg.onset_scan:6} ({when}), planned {scan}")
print("as planned" if all(seg.onset_scan == scan for (_, seg), scan in zip(trial, planned))
      else "NOT as planned")
