"""Peak resident memory of `aoquad-run play` streaming a 2 GiB four-channel
float WAV on the simulated chassis (time scale 0, capture off), from the
file, from a pipe, and the file twice back to back (a schedule of one-block
segments). The file is written into a temporary folder and deleted
afterwards. Goal: at most 32 MiB each, however long the file.

usage: python3 play_peak_rss.py <aoquad-run> [--dir FOLDER] [--gib G]
(GNU time, Debian's package time, measures the peak.)
"""
import argparse
import os
import struct
import subprocess
import sys
import tempfile
import time

import numpy as np

GOAL_MIB = 32.0
RATE = 100_000
CHANNELS = 4


def write_wav(path, data_bytes):
    """A float32 WAV of data_bytes bytes of four slow ramps, in 64 MiB pieces."""
    fmt = struct.pack("<HHIIHHH", 3, CHANNELS, RATE, RATE * CHANNELS * 4, CHANNELS * 4, 32, 0)
    head = b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", data_bytes)
    piece_scans = (64 << 20) // (CHANNELS * 4)
    ramp = ((np.arange(piece_scans) % 20_000) / 20_000 - 0.5).astype(np.float32)
    piece = np.stack([ramp * (c + 1) for c in range(CHANNELS)], axis=1).tobytes()
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + len(head) + data_bytes) + b"WAVE" + head)
        left = data_bytes
        while left > 0:
            f.write(piece[:left])
            left -= min(left, len(piece))


def measure(command, stdin, env):
    """Runs the player; returns its exit status, peak RSS in MiB and seconds.
    GNU time starts it: a child forked from this interpreter would count the
    interpreter's own pages in its peak (the peak outlives exec)."""
    start = time.monotonic()
    run = subprocess.run(["/usr/bin/time", "-f", "%x %M", *command], stdin=stdin,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    seconds = time.monotonic() - start
    lines = run.stderr.decode().splitlines()
    code, peak_kib = map(int, lines[-1].split())
    if code != 0:
        sys.stderr.write("\n".join(lines[:-1]) + "\n")
    return code, peak_kib / 1024, seconds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--dir", default=None, help="where the file is written (default: temp)")
    parser.add_argument("--gib", type=float, default=2.0)
    args = parser.parse_args()
    env = {k: v for k, v in os.environ.items() if not k.startswith("DAQMXSIM_")}
    env["DAQMXSIM_TIME_SCALE"] = "0"
    data_bytes = int(args.gib * (1 << 30)) // (CHANNELS * 4) * (CHANNELS * 4)
    ok = True
    with tempfile.TemporaryDirectory(dir=args.dir) as folder:
        path = os.path.join(folder, "long.wav")
        write_wav(path, data_bytes)
        scans = data_bytes // (CHANNELS * 4)
        print(f"{data_bytes / (1 << 30):.2f} GiB, {scans} scans of four float channels")
        for name in ("file", "pipe", "file twice"):
            if name == "file":
                code, peak, seconds = measure([args.program, "play", path], subprocess.DEVNULL,
                                              env)
            elif name == "file twice":
                # Back to back as one schedule, each read in one-block segments.
                code, peak, seconds = measure([args.program, "play", "--gap", "0.1", path, path],
                                              subprocess.DEVNULL, env)
            else:
                cat = subprocess.Popen(["cat", path], stdout=subprocess.PIPE)
                code, peak, seconds = measure([args.program, "play", "-"], cat.stdout, env)
                cat.stdout.close()
                cat.wait()
            ok = ok and code == 0 and peak <= GOAL_MIB
            print(f"aoquad-run play from a {name}: exit {code}, peak resident memory "
                  f"{peak:.1f} MiB (goal <= {GOAL_MIB:.0f}), {seconds:.1f} s, "
                  f"{data_bytes / (1 << 20) / seconds:.0f} MiB/s")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
