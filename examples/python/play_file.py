"""Plays a WAV file of four channels (volts) of any length, reading it
block by block while it plays: play_blocks streams the blocks of a
generator.

usage: python3 examples/python/play_file.py FILE.wav"""
import sys

import numpy as np
import aoquad
from aoquad.wavfile import read_wav


def blocks(samples, scans=50_000):
    """(4, n) blocks of a (frames, 4) array, read as they are needed."""
    for first in range(0, samples.shape[0], scans):
        yield np.asarray(samples[first:first + scans], dtype=np.float64).T


wav = read_wav(sys.argv[1])                    # memory-mapped: nothing is read yet
if wav.channels != 4:
    sys.exit(f"{wav.path}: {wav.channels} channels, four are needed")
with aoquad.Outputs() as outputs:
    outputs.play_blocks(blocks(wav.samples), wav.rate, progress=True)
print(f"played {wav.frames} scans at {wav.rate} scans/s")
