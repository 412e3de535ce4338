"""Shared fixtures of the Python tests. They use the package from the
source tree and the build tree's library and programs, which CTest names in
the environment (AOQUAD_LIBRARY, AOQUAD_SIMULATOR, AOQUAD_RUN)."""

import os
import struct

import numpy as np
import pytest

from aoquad.wavfile import write_wav


def built(variable):
    """A file of the build that CTest named; the test is skipped without it."""
    path = os.environ.get(variable)
    if not path:
        pytest.skip(f"{variable} is not set (run the tests through ctest)")
    return path


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file"
    return struct.unpack(">II", head[16:24])


@pytest.fixture
def four_channels():
    """A short signal of four distinct channels, shape (4, n)."""
    rate, n = 1000, 1500
    t = np.arange(n) / rate
    return rate, np.stack([np.sin(2 * np.pi * 3 * t), 0.5 * np.sign(np.sin(2 * np.pi * t)),
                           np.full(n, -0.25), t / 2])


@pytest.fixture
def capture_file(tmp_path, four_channels):
    rate, signal = four_channels
    path = tmp_path / "capture.wav"
    write_wav(path, signal.T, rate)
    return path
