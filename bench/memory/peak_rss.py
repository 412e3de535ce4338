"""Peak resident memory of `aoquad-run testSinus` on the simulated chassis
(time scale 0, capture off), against what it must hold: four 48 MB arrays,
the player's 192 MB interleaved copy and one 64 MB block in the driver,
448 MB in all. Goal: at most 1.05 times that.

usage: python3 peak_rss.py <aoquad-run>
"""
import os
import resource
import subprocess
import sys

NEEDED_MB = 448.0
GOAL = 1.05

env = dict(os.environ, DAQMXSIM_TIME_SCALE="0")
env.pop("DAQMXSIM_CAPTURE", None)
env.pop("DAQMXSIM_TRACE", None)
run = subprocess.run([sys.argv[1], "testSinus"], env=env, stdin=subprocess.DEVNULL,
                     stdout=subprocess.PIPE, check=True)
if b"resPlay:      0" not in run.stdout:
    sys.exit("testSinus did not play:\n" + run.stdout.decode())
peak_mb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024 / 1e6
ratio = peak_mb / NEEDED_MB
print(f"testSinus peak resident memory: {peak_mb:.1f} MB, "
      f"{ratio:.3f} x the {NEEDED_MB:.0f} MB it holds (goal <= {GOAL})")
sys.exit(0 if ratio <= GOAL else 1)
