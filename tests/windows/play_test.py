"""aoquad-run.exe play under wine, on the simulated chassis, with our own
WAV reader (the Windows builds have no libsndfile): a WAV file, the same
WAV through a pipe on standard input, and the file twice back to back with
a gap and its onsets play, and the capture holds their samples as volts
(16-bit: divided by 32768); a float file of several of the whole-file
check's blocks plays as it is, and with one value out of range in its last
scan plays nothing.

usage: play_test.py WORK_DIR PROGRAM SOUND RUNNER [RUNNER_ARG...]
  with the source tree's python/ on PYTHONPATH (for its WAV reader)"""
import os
import subprocess
import sys
from pathlib import Path

import numpy as np

from aoquad.wavfile import read_wav, write_wav

work, program, sound = Path(sys.argv[1]), sys.argv[2], Path(sys.argv[3])
runner = sys.argv[4:]
work.mkdir(parents=True, exist_ok=True)
capture = work / "capture.wav"
expected = np.asarray(read_wav(sound).samples)


def run_play(argument, *more, **kwargs):
    capture.unlink(missing_ok=True)
    env = {k: v for k, v in os.environ.items() if not k.startswith("DAQMXSIM_")}
    # Wine takes a path from / on its drive Z:, which is the root.
    env.update(DAQMXSIM_TIME_SCALE="0", DAQMXSIM_CAPTURE=str(capture))
    return subprocess.run([*runner, program, "play", *more, argument], env=env,
                          capture_output=True, cwd=work, timeout=120, **kwargs)


def play(argument, *more, expect=expected, **kwargs):
    run = run_play(argument, *more, **kwargs)
    if run.returncode != 0:
        sys.exit(f"aoquad-run.exe play {argument} exited {run.returncode}:\n"
                 f"{run.stdout.decode(errors='replace')}{run.stderr.decode(errors='replace')}")
    played = np.asarray(read_wav(capture).samples)
    if not np.array_equal(played, expect):
        sys.exit(f"aoquad-run.exe play {argument}: the capture ({played.shape}) is not "
                 f"{sound.name} ({expect.shape})")


play(str(sound))
with open(sound, "rb") as f:
    data = f.read()
reader, writer = os.pipe()
pid = os.fork()
if pid == 0:  # the writer of the pipe, as another program would be
    os.close(reader)
    with os.fdopen(writer, "wb") as out:
        out.write(data)
    os._exit(0)
os.close(writer)
try:
    play("-", stdin=reader)
finally:
    os.close(reader)
    os.waitpid(pid, 0)
# Twice, back to back with 10 ms of 0 V between, and where each began.
rate = read_wav(sound).rate
gap = np.zeros((round(0.01 * rate), expected.shape[1]))
play(str(sound), "--gap", "0.01", "--onsets", "onsets.csv", str(sound),
     expect=np.concatenate([expected, gap, expected]))
rows = (work / "onsets.csv").read_text().splitlines()
if rows != ["file,onset_scan,onset_seconds,scans_played",
            f"{sound},0,nan,{len(expected)}",
            f"{sound},{len(expected) + len(gap)},nan,{len(expected)}"]:
    sys.exit(f"aoquad-run.exe play --onsets wrote {rows}")
# Float samples, spread over the blocks as they are read; then the same
# file with one value out of range in its last scan, which the check finds
# before anything plays.
floats = np.random.default_rng(3).uniform(-1, 1, (300_001, 4)).astype(np.float32)
write_wav(work / "floats.wav", floats, 10_000)
play(str(work / "floats.wav"), expect=floats.astype(np.float64))
floats[-1, 2] = 20.0
write_wav(work / "floats.wav", floats, 10_000)
refused = run_play(str(work / "floats.wav"))
said = refused.stderr.decode(errors="replace")
if (refused.returncode != 1 or "scan 300000 (at 30 s) on ao2 is 20 V" not in said or
        "nothing was played" not in said or
        (capture.exists() and len(read_wav(capture).samples) > 0)):
    sys.exit(f"aoquad-run.exe play of a value out of range exited {refused.returncode}: {said}")
print(f"aoquad-run.exe play: {sound.name} played from a file, from a pipe and twice in a row; "
      "a float file played, and with a value out of range nothing was played")
