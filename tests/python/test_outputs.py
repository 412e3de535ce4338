"""aoquad.Outputs and Playback on the simulated chassis, in this process."""

import ctypes
import gc
import os
import signal
import threading
import time

import numpy as np
import pytest

import aoquad
from aoquad.timeline import read_timeline
from aoquad.wavfile import read_wav
from conftest import built


@pytest.fixture(scope="module")
def chassis():
    aoquad.load_library(built("AOQUAD_LIBRARY"))
    # The same simulator instance that the library loads from its folder.
    sim = ctypes.CDLL(built("AOQUAD_SIMULATOR"))
    sim.daqmxsim_set_time_scale.argtypes = [ctypes.c_double]
    for name in ("daqmxsim_set_capture", "daqmxsim_set_timeline", "daqmxsim_set_fail"):
        getattr(sim, name).argtypes = [ctypes.c_char_p]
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


def fail(sim, rules):
    assert sim.daqmxsim_set_fail(rules.encode()) == 0


def signal_of(n, rate=1000.0):
    t = np.arange(n) / rate
    return np.stack([np.sin(2 * np.pi * 5 * t), np.cos(2 * np.pi * 3 * t), t / t[-1] - 0.5,
                     np.where(np.arange(n) % 7 == 0, 1.0, -1.0)])


N = 7 * 64 + 23  # seven blocks of 64 scans and a partial block
BASE = signal_of(2 * N)
INPUTS = {
    "float64 (4, n)": lambda: BASE[:, :N].copy(),
    "strided": lambda: BASE[:, ::2],
    "float32": lambda: BASE[:, :N].astype(np.float32),
    "four lists": lambda: [list(row) for row in BASE[:, :N]],
    "int16 volts": lambda: (BASE[:, :N] * 3).astype(np.int16),
}


@pytest.mark.parametrize("kind", INPUTS)
def test_a_played_signal_reads_back_from_the_capture(sim, kind):
    signal = INPUTS[kind]()
    expected = np.asarray(signal, dtype=np.float64)
    with aoquad.Outputs() as outputs:
        outputs.play(signal, rate=1000, block=64)
    assert np.array_equal(read_wav(sim.capture).samples, expected.T)
    [generation] = read_timeline(sim.timeline)
    assert (generation.scans, generation.status) == (expected.shape[1], 0)


def test_contiguous_float64_is_not_copied():
    from aoquad.outputs import _as_channels

    signal = BASE[:, :N].copy()
    channels = _as_channels(signal)
    assert all(np.shares_memory(channel, signal) for channel in channels)


@pytest.mark.parametrize("signal, error, message", [
    (np.zeros((100, 4)), ValueError, "signal.T"),
    (np.zeros((3, 100)), ValueError, "shape (4, n)"),
    ([np.zeros(10)] * 3, ValueError, "four arrays"),
    ([np.zeros(10)] * 3 + [np.zeros(9)], ValueError, "same length"),
    (np.zeros((4, 10), dtype=complex), TypeError, "real numbers"),
    ([np.zeros((2, 5))] * 4, ValueError, "1-D"),
    (np.zeros((4, 1)), aoquad.InvalidArgumentError, "at least 2 scans"),
])
def test_signals_of_the_wrong_shape_are_refused(sim, signal, error, message):
    with aoquad.Outputs() as outputs:
        with pytest.raises(error, match=message.replace("(", r"\(").replace(")", r"\)")):
            outputs.play(signal, rate=1000)


def test_a_driver_failure_raises_its_code_and_text(sim):
    fail(sim, "DAQmxStartTask=-200018")
    with aoquad.Outputs() as outputs:
        with pytest.raises(aoquad.DaqError) as raised:
            outputs.play(BASE[:, :N], rate=1000)
    assert raised.value.code == -200018
    assert "DAQmxStartTask" in str(raised.value) and "aoquad_outputs" in str(raised.value)


def test_bad_arguments_are_value_errors_with_the_library_code(sim):
    with pytest.raises(aoquad.InvalidArgumentError) as raised:
        aoquad.Outputs(volts=(1.0, -1.0))
    assert raised.value.code == aoquad.ERROR_INVALID_ARGUMENT
    assert isinstance(raised.value, ValueError)
    with aoquad.Outputs() as outputs:
        with pytest.raises(aoquad.InvalidArgumentError, match="rate"):
            outputs.play(BASE[:, :N], rate=float("nan"))


def test_a_driver_warning_is_issued_and_the_signal_still_plays(sim):
    fail(sim, "DAQmxStartTask=200015")
    with aoquad.Outputs() as outputs:
        with pytest.warns(aoquad.DaqWarning) as caught:
            outputs.play(BASE[:, :N], rate=1000)
    assert caught[0].message.code == 200015
    # One warning per playback, although the final status repeats it.
    assert len([w for w in caught if isinstance(w.message, aoquad.DaqWarning)]) == 1
    assert np.array_equal(read_wav(sim.capture).samples, BASE[:, :N].T)


@pytest.mark.parametrize("block, error", [
    (2**31, ValueError), (2**32 + 1, ValueError), (-1, ValueError),
    (2.7, TypeError), (True, TypeError), ("100", TypeError),
])
def test_block_lengths_that_the_library_cannot_take_are_refused(sim, block, error):
    with aoquad.Outputs() as outputs:
        with pytest.raises(error, match="block"):
            outputs.play(BASE[:, :N], rate=1000, block=block)


def test_progress_shows_a_bar_of_scans(sim, capsys):
    with aoquad.Outputs() as outputs:
        outputs.play(BASE[:, :N], rate=1000, progress=True)
    assert f"{N}/{N}" in capsys.readouterr().err


def test_start_returns_a_playback_that_can_be_polled_and_aborted(sim):
    sim.daqmxsim_set_time_scale(1.0)
    with aoquad.Outputs() as outputs:
        playback = outputs.start(signal_of(5000), rate=1000)
        assert playback.wait(timeout=0.3) is False
        assert not playback.done and 0 < playback.generated < 5000
        playback.abort()
        assert playback.done and playback.wait() is True
        assert playback.status == aoquad.ERROR_ABORTED
        assert playback.generated < 5000
        # The next playback on the same outputs.
        sim.daqmxsim_set_time_scale(0.0)
        again = outputs.start(signal_of(100), rate=1000)
        assert again.wait() and again.status == 0 and again.generated == 100
        # A close stops what plays, and its playback says so.
        sim.daqmxsim_set_time_scale(1.0)
        last = outputs.start(signal_of(5000), rate=1000)
    assert last.done and last.wait() and last.status == aoquad.ERROR_ABORTED
    assert 0 <= last.generated < 5000


def test_a_playback_keeps_its_arrays_alive(sim):
    sim.daqmxsim_set_time_scale(0.2)
    with aoquad.Outputs() as outputs:
        playback = outputs.start(signal_of(1000).astype(np.float32), rate=2000)
        gc.collect()
        np.zeros((4, 4000)) + 7.0  # reuse the freed memory if it was freed
        assert playback.wait()
    assert np.array_equal(read_wav(sim.capture).samples,
                          signal_of(1000).astype(np.float32).astype(np.float64).T)


def interrupt_after(seconds):
    """SIGINT to this process from a timer thread; returns when it was sent."""
    sent = []

    def send():
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)

    timer = threading.Timer(seconds, send)
    timer.start()
    return timer, sent


def test_ctrl_c_aborts_the_playback_at_once(sim):
    sim.daqmxsim_set_time_scale(1.0)
    with aoquad.Outputs() as outputs:
        timer, sent = interrupt_after(0.3)
        with pytest.raises(KeyboardInterrupt):
            outputs.play(signal_of(10_000), rate=1000)
        stopped = time.monotonic()
        timer.join()
        assert stopped - sent[0] < 0.2
        assert sim.daqmxsim_live_tasks() == 0
    [generation] = read_timeline(sim.timeline)
    assert 0 < generation.scans < 10_000  # stopped early


def test_ctrl_c_right_after_the_start_still_aborts(sim, monkeypatch):
    sim.daqmxsim_set_time_scale(1.0)

    def interrupted(self, timeout=None):
        raise KeyboardInterrupt

    monkeypatch.setattr(aoquad.Playback, "wait", interrupted)
    with aoquad.Outputs() as outputs:
        with pytest.raises(KeyboardInterrupt):
            outputs.play(signal_of(10_000), rate=1000)
        assert sim.daqmxsim_live_tasks() == 0
        assert outputs._playback.status == aoquad.ERROR_ABORTED


def test_two_outputs_one_after_the_other(sim):
    first = aoquad.Outputs()
    first.play(BASE[:, :N], rate=1000)
    first.set([1.0, 2.0, 3.0, 4.0])
    assert sim.daqmxsim_live_tasks() == 1  # the levels' task stays between sets
    del first
    gc.collect()
    assert sim.daqmxsim_live_tasks() == 0  # closed when collected
    with aoquad.Outputs(volts=(-5, 5)) as second:
        second.play(BASE[:, N:], rate=1000)
    samples = read_wav(sim.capture).samples
    assert np.array_equal(samples, BASE.T)
    assert [g.scans for g in read_timeline(sim.timeline)] == [N, N]


def test_a_closed_outputs_refuses_calls(sim):
    outputs = aoquad.Outputs()
    outputs.close()
    outputs.close()
    with pytest.raises(aoquad.DaqError) as raised:
        outputs.set([0, 0, 0, 0])
    assert raised.value.code == aoquad.ERROR_INVALID_HANDLE


def test_driver_info_names_the_simulated_chassis(sim):
    with aoquad.Outputs():
        info = aoquad.driver_info()
    assert "simulated" in info and "cDAQ1" in info
