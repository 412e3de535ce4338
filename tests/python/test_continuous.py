"""Outputs.loop, Outputs.stream (Stream) and Outputs.play_blocks on the
simulated chassis."""

import gc
import os
import signal
import subprocess
import sys
import time

import numpy as np
import pytest

import aoquad
from aoquad.timeline import read_timeline
from aoquad.wavfile import read_wav
from conftest import built, fail, signal_of

UNDERFLOW = -200290


def captured(sim):
    return np.asarray(read_wav(sim.capture).samples)


@pytest.mark.parametrize("scale", [0.0, 0.05])
def test_a_loop_of_repeats_plays_them_back_to_back(sim, scale):
    sim.daqmxsim_set_time_scale(scale)
    period = signal_of(257)
    with aoquad.Outputs() as outputs:
        looping = outputs.loop(period, rate=1000, repeats=3)
        assert looping.scans == 3 * 257
        assert looping.wait() and looping.status == 0
        assert looping.generated == 3 * 257
    assert np.array_equal(captured(sim), np.tile(period, 3).T)
    [generation] = read_timeline(sim.timeline)
    assert (generation.scans, generation.status) == (3 * 257, 0)


def test_a_loop_until_aborted_repeats_the_signal_from_its_first_scan(sim):
    sim.daqmxsim_set_time_scale(1.0)
    period = signal_of(100)
    with aoquad.Outputs() as outputs:
        looping = outputs.loop(period, rate=1000)
        assert looping.scans is None
        assert looping.wait(timeout=0.4) is False
        with pytest.raises(aoquad.DaqError) as raised:
            outputs.set([0, 0, 0, 0])
        assert raised.value.code == aoquad.ERROR_BUSY
        looping.abort()
        assert looping.status == aoquad.ERROR_ABORTED
        generated = looping.generated
    samples = captured(sim)
    assert 100 < generated == len(samples)
    assert np.array_equal(samples, period.T[np.arange(len(samples)) % 100])


def test_a_loop_keeps_its_arrays_alive(sim):
    sim.daqmxsim_set_time_scale(0.2)
    with aoquad.Outputs() as outputs:
        looping = outputs.loop(signal_of(500).astype(np.float32), rate=2000, repeats=2)
        gc.collect()
        np.zeros((4, 4000)) + 7.0  # reuse the freed memory if it was freed
        assert looping.wait()
    expected = signal_of(500).astype(np.float32).astype(np.float64)
    assert np.array_equal(captured(sim), np.tile(expected, 2).T)


@pytest.mark.parametrize("repeats, message", [
    (0, "repeats is 0"), (-2, "repeats is -2"), (True, "repeats must be"), (2.5, "repeats must be"),
    ("3", "repeats must be"), (2**63, "repeats is 9223372036854775808"),
    (2**62, "repeats is 4611686018427387904 with a signal of 10 scans"),
])
def test_repeats_that_are_no_count_are_refused(sim, repeats, message):
    with aoquad.Outputs() as outputs:
        with pytest.raises(aoquad.InvalidArgumentError, match=message):
            outputs.loop(signal_of(10), rate=1000, repeats=repeats)
    assert read_timeline(sim.timeline) == []


CALLS = {
    "loop": lambda outputs, signal, rate: outputs.loop(signal, rate, repeats=1),
    "stream": lambda outputs, signal, rate: outputs.stream(rate).write(signal),
    "play_blocks": lambda outputs, signal, rate: outputs.play_blocks([signal], rate),
}


@pytest.mark.parametrize("call", CALLS)
@pytest.mark.parametrize("rate", [True, "1000", float("nan")])
def test_rates_that_are_no_numbers_are_refused(sim, call, rate):
    with aoquad.Outputs() as outputs:
        with pytest.raises(aoquad.InvalidArgumentError, match="rate"):
            CALLS[call](outputs, signal_of(10), rate)


@pytest.mark.parametrize("timeout, message", [
    (-1, "timeout is -1: it must be 0 or more seconds, or None to wait without limit"),
    (float("nan"), "timeout is nan"), ("1", "timeout must be a number of seconds"),
])
def test_timeouts_that_say_no_wait_are_refused(sim, timeout, message):
    """A negative timeout is "without limit" to the library: refused here,
    where it once meant "at once"."""
    with aoquad.Outputs() as outputs:
        with outputs.stream(rate=1000, buffer=100) as stream:
            with pytest.raises(aoquad.InvalidArgumentError, match=message):
                stream.write(signal_of(10), timeout=timeout)
            with pytest.raises(aoquad.InvalidArgumentError, match=message):
                stream.wait(timeout)
            assert stream.written == 0
            stream.write(signal_of(10), timeout=0)


@pytest.mark.parametrize("call, name", [("loop", "signal"), ("stream", "block")])
def test_errors_name_the_python_arguments(sim, call, name):
    with aoquad.Outputs() as outputs:
        with pytest.raises(ValueError, match=rf"pass {name}\.T"):
            CALLS[call](outputs, np.zeros((10, 4)), 1000)
        if call == "loop":
            with pytest.raises(aoquad.InvalidArgumentError,
                               match="the signal has 0 scans") as raised:
                outputs.loop(np.zeros((4, 0)), 1000)
            assert "nObs" not in str(raised.value)


def blocks_of(sizes, first=0):
    """Consecutive pieces of one long signal, in the forms write takes."""
    whole = signal_of(sum(sizes) + first, rate=7919.0)
    forms = [lambda b: b, lambda b: [list(row) for row in b], lambda b: b.astype(np.float32),
             lambda b: np.asfortranarray(b)]
    blocks, at = [], first
    for k, size in enumerate(sizes):
        blocks.append(forms[k % len(forms)](whole[:, at:at + size]))
        at += size
    return blocks


def as_played(blocks):
    return np.concatenate([np.asarray(b, dtype=np.float64) for b in blocks], axis=1).T


SIZES = [1, 7, 10_000, 65_537, 3]


def test_a_stream_of_blocks_of_odd_sizes_is_captured_gapless(sim):
    blocks = blocks_of(SIZES)
    with aoquad.Outputs() as outputs:
        with outputs.stream(rate=10_000) as stream:
            for block in blocks:
                stream.write(block)
        assert stream.status == 0 and stream.done
        assert stream.written == stream.generated == sum(SIZES)
        # Ended, it takes no more.
        with pytest.raises(aoquad.DaqError) as raised:
            stream.write(blocks[0])
        assert raised.value.code == aoquad.ERROR_NO_STREAM
    assert np.array_equal(captured(sim), as_played(blocks))
    assert [g.scans for g in read_timeline(sim.timeline)] == [sum(SIZES)]


def test_a_stream_that_has_ended_writes_nothing_into_a_later_one(sim):
    blocks = blocks_of([300, 200])
    with aoquad.Outputs() as outputs:
        with outputs.stream(rate=10_000) as first:
            first.write(blocks[0])
        later = outputs.stream(rate=10_000)
        for stale in (first, first):  # refused, and again
            with pytest.raises(aoquad.DaqError) as raised:
                stale.write(blocks[0])
            assert raised.value.code == aoquad.ERROR_NO_STREAM
        assert first.written == 300
        first.end()  # nothing to end: the later stream goes on
        later.write(blocks[1])
        later.end()
        assert later.wait() and later.status == 0
        assert later.written == later.generated == 200
    assert [g.scans for g in read_timeline(sim.timeline)] == [300, 200]
    assert np.array_equal(captured(sim)[300:], as_played(blocks[1:]))


def test_a_stream_that_failed_raises_its_failure_after_a_later_one_began(sim):
    sim.daqmxsim_set_time_scale(1.0)
    with aoquad.Outputs() as outputs:
        first = outputs.stream(rate=10_000, buffer=1000)
        first.write(signal_of(1000))  # starts it; nothing follows: it runs dry
        with pytest.raises(aoquad.DaqError) as raised:
            first.wait()
        assert raised.value.code == UNDERFLOW
        later = outputs.stream(rate=10_000)
        with pytest.raises(aoquad.DaqError) as raised:
            first.write(signal_of(100))
        assert raised.value.code == UNDERFLOW
        assert not later.done and later.written == 0
        later.abort()


def test_play_blocks_streams_a_generator(sim):
    blocks = blocks_of([5000] * 7 + [11])
    with aoquad.Outputs() as outputs:
        outputs.play_blocks(iter(blocks), rate=10_000)
    assert np.array_equal(captured(sim), as_played(blocks))


def test_play_blocks_shows_its_progress(sim, capsys):
    with aoquad.Outputs() as outputs:
        outputs.play_blocks(blocks_of([3000] * 4), rate=10_000, progress=True)
    assert "12.0k" in capsys.readouterr().err


def test_a_failing_generator_aborts_play_blocks(sim):
    sim.daqmxsim_set_time_scale(1.0)

    def blocks():
        yield from blocks_of([20_000])
        raise RuntimeError("the generator broke")

    with aoquad.Outputs() as outputs:
        with pytest.raises(RuntimeError, match="broke"):
            outputs.play_blocks(blocks(), rate=10_000)
        assert sim.daqmxsim_live_tasks() == 0
        outputs.set([0, 0, 0, 0])  # not busy


def test_leaving_the_block_by_an_exception_aborts_the_stream(sim):
    sim.daqmxsim_set_time_scale(1.0)
    with aoquad.Outputs() as outputs:
        with pytest.raises(KeyError):
            with outputs.stream(rate=1000, buffer=2000) as stream:
                stream.write(signal_of(3000))
                raise KeyError("stop")
        assert stream.status == aoquad.ERROR_ABORTED
        assert sim.daqmxsim_live_tasks() == 0
        outputs.set([0, 0, 0, 0])


def test_leaving_the_block_of_a_stream_whose_end_is_refused_aborts_it(sim):
    with aoquad.Outputs() as outputs:
        with pytest.raises(aoquad.InvalidArgumentError):
            with outputs.stream(rate=1000) as stream:
                stream.write(np.zeros((4, 1)))  # one scan: its end is refused
        assert stream.status == aoquad.ERROR_ABORTED
        outputs.set([0, 0, 0, 0])  # nothing runs any more


def test_a_write_that_times_out_says_how_much_it_took(sim):
    sim.daqmxsim_set_time_scale(1.0)
    with aoquad.Outputs() as outputs:
        stream = outputs.stream(rate=1000, buffer=1000)
        begun = time.monotonic()
        with pytest.raises(aoquad.TimedOutError) as raised:
            stream.write(signal_of(5000), timeout=0.3)
        assert time.monotonic() - begun >= 0.3
        assert 1000 <= raised.value.written < 5000
        assert raised.value.written == stream.written
        assert raised.value.code == aoquad.ERROR_TIMED_OUT
        assert not stream.done  # the stream goes on
        stream.abort()
        assert stream.status == aoquad.ERROR_ABORTED


@pytest.mark.parametrize("seen_by", ["write", "wait"])
def test_an_underflow_raises_the_drivers_code(sim, seen_by):
    sim.daqmxsim_set_time_scale(1.0)
    block = signal_of(500, rate=10_000)
    with aoquad.Outputs() as outputs:
        with pytest.raises(aoquad.DaqError) as raised:
            with outputs.stream(rate=10_000, buffer=500) as stream:
                stream.write(block)  # fills the buffer: the generation starts
                time.sleep(0.5)      # and runs dry
                if seen_by == "write":
                    stream.write(block)
        assert raised.value.code == UNDERFLOW
        assert stream.status == UNDERFLOW
    [generation] = read_timeline(sim.timeline)
    assert generation.status == UNDERFLOW
    # Nothing written before the underflow is lost.
    assert np.array_equal(captured(sim)[:500], block.T)


STREAM_INTERRUPTED = """
import ctypes, os, sys
import numpy as np
import aoquad
scans = 200_000
block = np.stack([np.arange(scans) / scans, -np.arange(scans) / scans,
                  np.full(scans, 0.25), np.sin(np.arange(scans) / 100)])
with aoquad.Outputs() as outputs:
    # A small buffer: the write blocks. A large one: it returns at once,
    # and leaving the block waits for the scans to play.
    stream = outputs.stream(rate=10_000, buffer=5_000 if sys.argv[1] == "write" else scans)
    try:
        with stream:
            print("writing", flush=True)
            stream.write(block)
    except KeyboardInterrupt:
        sim = ctypes.CDLL(os.environ["AOQUAD_SIMULATOR"])
        levels = (ctypes.c_double * 4)()
        sim.daqmxsim_get_outputs(levels)
        expected = block[:, stream.generated - 1]
        print("interrupted", stream.status, stream.generated, stream.written,
              list(levels) == list(expected), flush=True)
        sys.exit(0)
print("not interrupted", flush=True)
"""


@pytest.mark.parametrize("blocked_in", ["write", "the final wait"])
def test_ctrl_c_during_a_blocked_write_or_the_final_wait_aborts_the_stream(tmp_path, blocked_in):
    capture, timeline = tmp_path / "capture.wav", tmp_path / "timeline.csv"
    env = dict(os.environ, AOQUAD_LIBRARY=built("AOQUAD_LIBRARY"), DAQMXSIM_TIME_SCALE="1",
               DAQMXSIM_CAPTURE=str(capture), DAQMXSIM_TIMELINE=str(timeline))
    child = subprocess.Popen([sys.executable, "-c", STREAM_INTERRUPTED, blocked_in.split()[-1]],
                             env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "writing\n"
        time.sleep(0.8)  # the buffer is full long before: the write blocks
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=30)
    finally:
        child.kill()
    assert child.returncode == 0, err
    words = out.split()
    assert words[0] == "interrupted" and words[1] == str(aoquad.ERROR_ABORTED), out
    generated, written = int(words[2]), int(words[3])
    if blocked_in == "write":
        assert 5_000 < generated <= written < 200_000
    else:
        assert 0 < generated < written == 200_000
    assert words[4] == "True"  # the outputs hold the last sample generated
    [row] = read_timeline(timeline)
    assert row.scans == generated
    samples = read_wav(capture).samples
    scans = 200_000
    k = np.arange(generated)
    assert np.array_equal(samples[:, 0], k / scans)
    assert np.array_equal(samples[:, 3], np.sin(k / 100))


def test_a_stream_or_loop_waits_for_what_plays(sim):
    sim.daqmxsim_set_time_scale(1.0)
    with aoquad.Outputs() as outputs:
        playback = outputs.start(signal_of(5000), rate=1000)
        for call in ("loop", "stream"):
            with pytest.raises(aoquad.DaqError) as raised:
                CALLS[call](outputs, signal_of(10), 1000)
            assert raised.value.code == aoquad.ERROR_BUSY
        assert not playback.done  # the refusals left it alone
        playback.abort()


def test_a_driver_failure_at_the_stream_begin_raises_it(sim):
    fail(sim, "DAQmxCfgSampClkTiming=-200077")
    with aoquad.Outputs() as outputs:
        with pytest.raises(aoquad.DaqError) as raised:
            outputs.stream(rate=1000)
        assert raised.value.code == -200077
        assert "aoquad_outputs_stream_begin" in raised.value.text


def test_a_block_out_of_range_is_refused_whole_and_the_stream_goes_on(sim):
    blocks = blocks_of([3000, 3000])
    wrong = np.array(blocks[1], dtype=np.float64)
    wrong[2, 2999] = 1.5  # the last scan: past what a full buffer takes at once
    with aoquad.Outputs(volts=(-1.0, 1.0)) as outputs:
        with outputs.stream(rate=10_000, buffer=2000) as stream:
            stream.write(blocks[0])
            with pytest.raises(aoquad.InvalidArgumentError,
                               match="scan 2999 of the block on ao2 is 1.5 V, outside the "
                                     "declared range -1 to 1 V"):
                stream.write(wrong)
            assert stream.written == 3000
            stream.write(blocks[1])
    assert np.array_equal(captured(sim), as_played(blocks))


def test_ctrl_c_before_play_blocks_writes_leaves_nothing_begun(sim, monkeypatch):
    def interrupted(self):
        raise KeyboardInterrupt

    monkeypatch.setattr(aoquad.Stream, "__enter__", interrupted)
    with aoquad.Outputs() as outputs:
        with pytest.raises(KeyboardInterrupt):
            outputs.play_blocks(blocks_of([100]), rate=1000)
        outputs.set([0, 0, 0, 0])  # not busy with a stream left begun


@pytest.mark.parametrize("call", ["play", "play_blocks"])
def test_a_refused_play_leaves_the_running_playback_alone(sim, call):
    sim.daqmxsim_set_time_scale(1.0)
    with aoquad.Outputs() as outputs:
        running = outputs.start(signal_of(5000), rate=1000)
        with pytest.raises(aoquad.DaqError) as raised:
            if call == "play":
                outputs.play(signal_of(100), rate=1000)
            else:
                outputs.play_blocks(blocks_of([100]), rate=1000)
        assert raised.value.code == aoquad.ERROR_BUSY
        assert not running.done
        running.abort()
