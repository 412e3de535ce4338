"""aoquad.Outputs and Playback on the simulated chassis, in this process."""

import ctypes
import gc
import os
import subprocess
import sys
import threading
import time
import types
import warnings

import numpy as np
import pytest

import aoquad
from aoquad.timeline import read_timeline
from aoquad.wavfile import read_wav
from conftest import fail, interrupt_after, signal_of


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
    from aoquad._arguments import channels_of as _as_channels

    signal = BASE[:, :N].copy()
    channels = _as_channels(signal, 4)
    assert all(np.shares_memory(channel, signal) for channel in channels)


@pytest.mark.parametrize("signal, error, message", [
    (np.zeros((100, 4)), ValueError, "signal.T"),
    (np.zeros((3, 100)), ValueError, "shape (4, n)"),
    ([np.zeros(10)] * 3, ValueError, "four arrays"),
    ([np.zeros(10)] * 3 + [np.zeros(9)], ValueError, "same length"),
    (np.zeros((4, 10), dtype=complex), TypeError, "real numbers"),
    ([np.zeros((2, 5))] * 4, ValueError, "1-D"),
    (np.zeros((4, 1)), aoquad.InvalidArgumentError, "at least 2 scans"),
    # numpy hands over the numbers under a mask: they would play.
    (np.ma.masked_greater(np.full((4, 10), 11.0), 10.0), aoquad.InvalidArgumentError,
     "signal is a masked array with masked values"),
    ([np.zeros(10)] * 3 + [np.ma.masked_equal(np.arange(10.0), 3.0)],
     aoquad.InvalidArgumentError, "signal.filled(0.0)"),
])
def test_signals_of_the_wrong_shape_are_refused(sim, signal, error, message):
    with aoquad.Outputs() as outputs:
        with pytest.raises(error, match=message.replace("(", r"\(").replace(")", r"\)")):
            outputs.play(signal, rate=1000)


def test_masked_levels_are_refused_and_an_unmasked_masked_array_plays(sim):
    with aoquad.Outputs() as outputs:
        with pytest.raises(aoquad.InvalidArgumentError, match="levels is a masked array"):
            outputs.set(np.ma.masked_equal([0.0, 20.0, 0.0, 0.0], 20.0))
        outputs.play(np.ma.masked_greater(BASE[:, :N], 10.0), rate=1000)
    assert np.array_equal(read_wav(sim.capture).samples, BASE[:, :N].T)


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
        with pytest.raises(error, match="block") as raised:
            outputs.play(BASE[:, :N], rate=1000, block=block)
    assert isinstance(raised.value, aoquad.InvalidArgumentError)
    assert raised.value.code == aoquad.ERROR_INVALID_ARGUMENT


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


def nothing_plays(sim, outputs):
    """No generation runs on the outputs, and they take the next call."""
    assert sim.daqmxsim_live_tasks() == 0
    outputs.set([0.0, 0.0, 0.0, 0.0])


class FailingBar:
    """A progress bar whose first update fails."""

    def __init__(self, **kwargs):
        self.n = 0

    def update(self, scans):
        raise RuntimeError("the bar broke")

    def close(self):
        pass


def warnings_are_errors(sim, monkeypatch):
    fail(sim, "DAQmxStartTask#1=200015")
    monkeypatch.setattr(warnings, "filters", [])
    warnings.simplefilter("error", aoquad.DaqWarning)
    return aoquad.DaqWarning


def no_tqdm(sim, monkeypatch):
    monkeypatch.setitem(sys.modules, "tqdm", None)
    return ImportError


def broken_bar(sim, monkeypatch):
    monkeypatch.setitem(sys.modules, "tqdm", types.SimpleNamespace(tqdm=FailingBar))
    return RuntimeError


@pytest.mark.parametrize("call, trouble", [
    ("play", warnings_are_errors), ("start", warnings_are_errors), ("play", no_tqdm),
    ("play", broken_bar),
])
def test_an_exception_out_of_a_call_leaves_nothing_playing(sim, monkeypatch, call, trouble):
    sim.daqmxsim_set_time_scale(1.0)
    error = trouble(sim, monkeypatch)
    with aoquad.Outputs() as outputs:
        with pytest.raises(error):
            if call == "play":
                outputs.play(signal_of(10_000), rate=1000, progress=trouble is not warnings_are_errors)
            else:
                outputs.start(signal_of(10_000), rate=1000)
        nothing_plays(sim, outputs)
    scans = [g.scans for g in read_timeline(sim.timeline)]
    assert scans == [] if trouble is no_tqdm else len(scans) == 1 and scans[0] < 10_000


def test_outputs_that_raise_on_a_warning_of_the_open_close_their_handle(sim, monkeypatch):
    lib = aoquad.load_library()
    opened = []
    original = lib.aoquad_outputs_open

    def recording(*args):
        status = original(*args)
        opened.append(args[-1]._obj.value)
        return status

    monkeypatch.setattr(lib, "aoquad_outputs_open", recording)
    fail(sim, "DAQmxSelfTestDevice=200015")
    with warnings.catch_warnings():
        warnings.simplefilter("error", aoquad.DaqWarning)
        with pytest.raises(aoquad.DaqWarning):
            aoquad.Outputs()
    [handle] = opened
    assert handle is not None
    levels = (ctypes.c_double * 4)()
    assert lib.aoquad_outputs_set(handle, levels) == aoquad.ERROR_INVALID_HANDLE


def test_a_failed_wait_reports_its_own_text(sim):
    sim.daqmxsim_set_time_scale(1.0)
    outputs = aoquad.Outputs()
    playback = outputs.start(signal_of(5000), rate=1000)
    # Closed behind the package's back: the wait fails, and so would every
    # later call on the handle, each with a text of its own.
    assert outputs._lib.aoquad_outputs_close(outputs._handle[0]) == 0
    with pytest.raises(aoquad.DaqError) as raised:
        playback.wait()
    assert raised.value.code == aoquad.ERROR_INVALID_HANDLE
    assert raised.value.text.startswith("aoquad_outputs_wait:")
    outputs._finalizer.detach()


def test_a_close_from_another_thread_stops_play_as_an_abort(sim):
    sim.daqmxsim_set_time_scale(1.0)
    for attempt in range(40):
        outputs = aoquad.Outputs()

        def close_while_it_plays():
            while outputs._playback is None:
                time.sleep(0.0005)
            time.sleep(0.001 * (attempt % 20))
            outputs.close()

        closer = threading.Thread(target=close_while_it_plays)
        closer.start()
        try:
            outputs.play(signal_of(5000), rate=1000)  # returns: the close aborted it
        except aoquad.DaqError as error:  # closed before the start could begin
            assert error.code == aoquad.ERROR_INVALID_HANDLE
            assert error.text.startswith("aoquad_outputs_start_n:")
        closer.join()
        assert outputs._handle[0] is None


@pytest.mark.parametrize("rate", [True, False, "1000", b"1000", None, [1000], float("inf")])
@pytest.mark.parametrize("call", ["play", "start"])
def test_rates_that_are_no_numbers_are_refused(sim, rate, call):
    with aoquad.Outputs() as outputs:
        with pytest.raises(aoquad.InvalidArgumentError, match="rate") as raised:
            getattr(outputs, call)(BASE[:, :N], rate=rate)
        assert raised.value.code == aoquad.ERROR_INVALID_ARGUMENT
    assert read_timeline(sim.timeline) == []


FORKED_CHILD = """
import os, sys, time
import numpy as np
import aoquad
outputs = aoquad.Outputs()
playback = outputs.start(np.zeros((4, 20_000)), rate=1000)
child = os.fork()
if child == 0:
    # The parent's handle is refused here; the child may open outputs of
    # its own (the module stays reserved by the parent's playback).
    try:
        outputs.set([0, 0, 0, 0])
        refused = 0
    except aoquad.DaqError as error:
        refused = error.code
    aoquad.Outputs().close()
    # Leaves through the interpreter's exit, which runs the finalizer of
    # the parent's outputs.
    sys.exit(0 if refused == aoquad.ERROR_INVALID_HANDLE else 4)
deadline = time.monotonic() + 20
while time.monotonic() < deadline:
    pid, status = os.waitpid(child, os.WNOHANG)
    if pid:
        break
    time.sleep(0.05)
else:
    os.kill(child, 9)
    os.waitpid(child, 0)
    print("the child hung at exit", file=sys.stderr)
    sys.exit(3)
print("child", os.waitstatus_to_exitcode(status), "parent playing", not playback.done)
playback.abort()
print("then", playback.status)
"""


def test_a_forked_child_leaves_the_parents_outputs_alone(sim):
    env = dict(os.environ, DAQMXSIM_TIME_SCALE="1")
    # Newer interpreters warn of a fork with threads running; that is the case.
    run = subprocess.run([sys.executable, "-W", "ignore::DeprecationWarning", "-c", FORKED_CHILD],
                         env=env, capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    assert run.stdout.split() == ["child", "0", "parent", "playing", "True", "then",
                                  str(aoquad.ERROR_ABORTED)]
    assert run.stderr == ""


def test_the_finalizer_ignores_a_handle_the_library_refuses(sim, capfd):
    outputs = aoquad.Outputs()
    lib, handle = outputs._lib, outputs._handle[0]
    assert lib.aoquad_outputs_close(handle) == 0
    del outputs
    gc.collect()  # the finalizer's close now returns the invalid-handle status
    assert capfd.readouterr() == ("", "")
