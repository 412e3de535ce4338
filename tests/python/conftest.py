"""Shared fixtures of the Python tests. They use the package from the
source tree and the build tree's library and programs, which CTest names in
the environment (AOQUAD_LIBRARY, AOQUAD_SIMULATOR, AOQUAD_RUN)."""

import ctypes
import os
import signal
import struct
import threading
import time

import numpy as np
import pytest

import aoquad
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


@pytest.fixture(scope="session")
def chassis():
    aoquad.load_library(built("AOQUAD_LIBRARY"))
    # The same simulator instance that the library loads from its folder.
    sim = ctypes.CDLL(built("AOQUAD_SIMULATOR"))
    sim.daqmxsim_set_time_scale.argtypes = [ctypes.c_double]
    for name in ("daqmxsim_set_capture", "daqmxsim_set_timeline", "daqmxsim_set_fail",
                 "daqmxsim_set_devices", "daqmxsim_set_triggers", "daqmxsim_fire_trigger"):
        getattr(sim, name).argtypes = [ctypes.c_char_p]
    sim.daqmxsim_get_output.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_double)]
    return sim


@pytest.fixture
def sim(chassis, tmp_path):
    """The simulator at time scale 0, capturing into tmp_path, no rules."""
    assert chassis.daqmxsim_reset() == 0
    assert chassis.daqmxsim_set_time_scale(0.0) == 0
    chassis.capture = tmp_path / "capture.wav"
    chassis.timeline = tmp_path / "timeline.csv"
    assert chassis.daqmxsim_set_capture(str(chassis.capture).encode()) == 0
    assert chassis.daqmxsim_set_timeline(str(chassis.timeline).encode()) == 0
    yield chassis
    chassis.daqmxsim_set_capture(None)
    chassis.daqmxsim_set_timeline(None)
    assert chassis.daqmxsim_live_tasks() == 0


# A USB chassis with a 16-channel module in slot 1 and a 4-channel one in
# slot 2, and PFI terminals for start triggers.
LAYOUT = "cDAQ1=cDAQ-9178;cDAQ1Mod1=NI 9264;cDAQ1Mod2=NI 9263"


@pytest.fixture
def layout(sim):
    """The simulator of `sim` with the devices of LAYOUT, and no trigger
    edges scheduled; the default devices again afterwards."""
    assert sim.daqmxsim_set_devices(LAYOUT.encode()) == 0
    yield sim
    assert sim.daqmxsim_live_tasks() == 0
    sim.daqmxsim_set_triggers(None)
    assert sim.daqmxsim_set_devices(None) == 0


def output_level(sim, channel):
    """The volts one output of the simulated chassis holds now."""
    volts = ctypes.c_double()
    assert sim.daqmxsim_get_output(channel.encode(), ctypes.byref(volts)) == 0
    return volts.value


def fail(sim, rules):
    assert sim.daqmxsim_set_fail(rules.encode()) == 0


def signal_of(n, rate=1000.0):
    t = np.arange(n) / rate
    return np.stack([np.sin(2 * np.pi * 5 * t), np.cos(2 * np.pi * 3 * t), t / t[-1] - 0.5,
                     np.where(np.arange(n) % 7 == 0, 1.0, -1.0)])


def interrupt_after(seconds):
    """SIGINT to this process from a timer thread; returns when it was sent."""
    sent = []

    def send():
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)

    timer = threading.Timer(seconds, send)
    timer.start()
    return timer, sent
