"""`aoquad-run play` of a 2 GiB four-channel float WAV on the simulated
chassis at time scale 0 (capture off), against `sox FILE -n` decoding the
same file, side by side in one run: each `runs` times in turn (5 by
default) after one warm-up of each, so that the file is in the page cache
for both; the medians' ratio is the figure. Goal: at most 1.3.

The player reads the file twice, as it always does for a regular file: once
whole before anything plays (nothing plays when a value is out of range),
then as it plays; the library and the simulated driver take their share of
it too.

usage: python3 play_speed.py <aoquad-run> [--dir FOLDER] [--gib G] [--runs N]

The file is written into a temporary folder there (default: the system's)
and deleted afterwards; the run refuses to start when the folder would keep
less than 20 GB free.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

# The same file as the peak-memory benchmark of aoquad-run play.
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "memory"))
from play_peak_rss import CHANNELS, write_wav  # noqa: E402

GOAL = 1.3
KEEP_FREE = 20 * 10**9


def seconds_of(command, env):
    start = time.monotonic()
    run = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True)
    seconds = time.monotonic() - start
    if run.returncode != 0:
        sys.exit(f"{command[0]} failed ({run.returncode}): {run.stderr.strip()}")
    return seconds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--dir", default=None, help="where the file is written (default: temp)")
    parser.add_argument("--gib", type=float, default=2.0)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    sox = shutil.which("sox")
    if sox is None:
        sys.exit("sox is not installed (Debian's package sox)")
    env = {k: v for k, v in os.environ.items() if not k.startswith("DAQMXSIM_")}
    env["DAQMXSIM_TIME_SCALE"] = "0"
    data_bytes = int(args.gib * (1 << 30)) // (CHANNELS * 4) * (CHANNELS * 4)
    folder = args.dir or tempfile.gettempdir()
    free = shutil.disk_usage(folder).free
    if free - data_bytes < KEEP_FREE:
        sys.exit(f"{folder}: {free / 1e9:.1f} GB free; the file would leave less than "
                 f"{KEEP_FREE / 1e9:.0f} GB")
    with tempfile.TemporaryDirectory(dir=folder) as scratch:
        path = os.path.join(scratch, "long.wav")
        write_wav(path, data_bytes)
        sides = {"sox FILE -n": [sox, path, "-n"],
                 "aoquad-run play FILE": [args.program, "play", path]}
        times = {name: [] for name in sides}
        for name, command in sides.items():
            seconds_of(command, env)  # the warm-up
        for _ in range(args.runs):
            for name, command in sides.items():
                times[name].append(seconds_of(command, env))
    load = os.getloadavg()
    print(f"{data_bytes / (1 << 30):.2f} GiB, {data_bytes // (CHANNELS * 4)} scans of four float "
          f"channels; {args.runs} runs each in turn; load average {load[0]:.2f} {load[1]:.2f} "
          f"{load[2]:.2f} on {os.cpu_count()} cores")
    for name, values in times.items():
        print(f"{name:>22}: median {statistics.median(values):.3f} s "
              f"({', '.join(f'{v:.3f}' for v in values)})")
    ratio = statistics.median(times["aoquad-run play FILE"]) / statistics.median(
        times["sox FILE -n"])
    print(f"aoquad-run play / sox: {ratio:.2f} (goal <= {GOAL})")
    sys.exit(0 if ratio <= GOAL else 1)


if __name__ == "__main__":
    main()
