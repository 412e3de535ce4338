"""Outputs.schedule (Schedule, Segment), aoquad.clock and Playback.start_time
on the simulated chassis."""

import ctypes
import gc
import threading
import time
import weakref

import numpy as np
import pytest

import aoquad
from aoquad.timeline import read_timeline
from aoquad.wavfile import read_wav
from conftest import interrupt_after

UNDERFLOW = -200290


def captured(sim):
    return np.asarray(read_wav(sim.capture).samples)


def part(n, seed):
    """Four distinct channels of n scans in (-1, 1)."""
    return np.random.default_rng(seed).uniform(-1, 1, (4, n))


def library_offset(sim):
    """What to add to a time of the simulator's timeline to have it on
    aoquad.clock(), from the closest of a few paired readings."""
    sim.daqmxsim_clock.restype = ctypes.c_double
    best = None
    for _ in range(20):
        before = aoquad.clock()
        at = sim.daqmxsim_clock()
        after = aoquad.clock()
        if best is None or after - before < best[0]:
            best = (after - before, (before + after) / 2 - at)
    return best[1]


def test_segments_play_back_to_back_and_say_where_each_began(sim):
    one, seven, many = part(1, 1), part(7, 2), part(20_000, 3)
    plan = [(one, 3), (seven, 2), (many, 1), (one, 1), (seven, 4)]
    with aoquad.Outputs(volts=(-1, 1)) as outputs:
        with outputs.schedule(100_000) as s:
            segments = [s.add(signal, repeats=repeats) for signal, repeats in plan]
            s.start()
        assert s.status == 0 and s.done
        assert [seg.number for seg in segments] == list(range(len(plan)))
        onset = 0
        for seg, (signal, repeats) in zip(segments, plan):
            assert seg.onset_scan == onset
            assert seg.scans_played == signal.shape[1] * repeats
            assert seg.passes == repeats and seg.repeats == repeats
            assert seg.onset_seconds is None  # time scale 0: not real time
            onset += seg.scans_played
        assert s.generated == onset and s.released == len(plan) and s.playing is None
        assert s.start_time is None
        # Its figures stay once another playback has begun.
        outputs.play(part(100, 4), 100_000)
        assert segments[2].onset_scan == 1 * 3 + 7 * 2 and segments[4].passes == 4
    expected = np.concatenate([np.tile(signal, repeats) for signal, repeats in plan], axis=1)
    assert np.array_equal(captured(sim)[:onset], expected.T)
    assert [g.scans for g in read_timeline(sim.timeline)] == [onset, 100]


def test_in_real_time_onsets_are_on_the_librarys_clock_as_the_timeline_says(sim):
    sim.daqmxsim_set_time_scale(1.0)
    a, b = part(3000, 5), part(5000, 6)
    with aoquad.Outputs(volts=(-1, 1)) as outputs:
        with outputs.schedule(100_000) as s:
            first = s.add(a, repeats=4)
            looped = s.add(b, repeats=None)
            assert looped.repeats is None and first.onset_seconds is None
            s.start()
            time.sleep(0.3)
            last = s.add(a)
        offset = library_offset(sim)
        [row] = read_timeline(sim.timeline)
        assert s.start_time == pytest.approx(row.start + offset, abs=0.002)
        for seg in (first, looped, last):
            assert seg.onset_seconds == pytest.approx(s.start_time + seg.onset_scan / s.rate,
                                                      abs=1e-9)
        assert looped.passes >= 2 and looped.scans_played == looped.passes * 5000
        assert last.onset_scan == 12_000 + looped.scans_played
        before = aoquad.clock()
        assert last.onset_seconds < before


def test_a_looping_segment_plays_whole_passes_until_the_next_one_comes(sim):
    sim.daqmxsim_set_time_scale(1.0)
    looped, after = part(2000, 7), part(700, 8)
    with aoquad.Outputs(volts=(-1, 1)) as outputs:
        with outputs.schedule(100_000, buffer=4000) as s:
            loop = s.add(looped, repeats=None)
            s.start()
            time.sleep(0.25)
            nxt = s.add(after)
            s.end()
            with pytest.raises(aoquad.DaqError) as raised:
                s.add(after)
            assert raised.value.code == aoquad.ERROR_NO_STREAM
    passes = loop.passes
    assert passes >= 10 and loop.scans_played == passes * 2000
    assert nxt.onset_scan == passes * 2000
    assert np.array_equal(captured(sim), np.concatenate([np.tile(looped, passes), after], 1).T)


def test_an_exception_inside_the_with_aborts_the_schedule(sim):
    sim.daqmxsim_set_time_scale(1.0)
    with aoquad.Outputs(volts=(-1, 1)) as outputs:
        with pytest.raises(ZeroDivisionError):
            with outputs.schedule(10_000) as s:
                s.add(part(1000, 9), repeats=None)
                s.start()
                time.sleep(0.1)
                1 / 0
        assert s.status == aoquad.ERROR_ABORTED and s.wait()
        outputs.set([0, 0, 0, 0])  # nothing runs any more


def test_a_with_block_whose_start_is_refused_leaves_nothing_under_way(sim):
    # One scan cannot be played: the start on the way out is refused, and
    # the schedule must not stay behind, keeping the outputs busy.
    with aoquad.Outputs(volts=(-1, 1)) as outputs:
        with pytest.raises(aoquad.InvalidArgumentError, match="holds 1 scan"):
            with outputs.schedule(10_000) as s:
                s.add(np.zeros((4, 1)))
        assert s.status == aoquad.ERROR_ABORTED
        outputs.set([0, 0, 0, 0])  # nothing runs any more


def test_ctrl_c_aborts_a_schedule_within_100_ms(sim):
    sim.daqmxsim_set_time_scale(1.0)
    with aoquad.Outputs(volts=(-1, 1)) as outputs:
        timer, sent = interrupt_after(0.3)
        try:
            with pytest.raises(KeyboardInterrupt):
                with outputs.schedule(10_000) as s:
                    s.add(part(1000, 10), repeats=None)
                    s.start()
                    s.wait()  # the loop plays until Ctrl+C
        finally:
            timer.join()
        assert time.monotonic() - sent[0] < 0.5  # 100 ms, with a generous bound
        assert s.status == aoquad.ERROR_ABORTED
    assert sim.daqmxsim_live_tasks() == 0


def test_the_package_keeps_each_segments_arrays_until_it_is_released(sim):
    sim.daqmxsim_set_time_scale(0.2)
    expected, kept = [], []
    with aoquad.Outputs(volts=(-1, 1)) as outputs:
        # 2.4 s of segments, of which the last are written to the driver
        # 0.5 s before they play: the adds, a collection each, come well before.
        with outputs.schedule(10_000) as s:
            for i in range(40):
                signal = part(600, 100 + i)
                expected.append(signal.copy())
                kept.append(weakref.ref(signal))
                s.add(signal)
                del signal  # the schedule holds the only reference
                if i == 10:
                    s.start()
                gc.collect()
                np.full((4, 600), 0.75)  # reuses freed memory, if any was freed
            assert 0 < s.released < 40
            gc.collect()
            # Released ones are let go of; the rest are still held.
            assert not any(ref() is None for ref in kept[s.released + 1:])
        gc.collect()
        assert all(ref() is None for ref in kept)
    assert np.array_equal(captured(sim), np.concatenate(expected, axis=1).T)


def test_an_interrupt_right_after_the_librarys_add_leaves_its_arrays_kept(sim):
    first, caught = part(400, 18), part(500, 19)
    expected = np.concatenate([first, caught], axis=1)
    with aoquad.Outputs(volts=(-1, 1)) as outputs:
        with outputs.schedule(20_000) as s:
            s.add(first)
            real = s._add

            def interrupted(*arguments):
                real(*arguments)
                raise KeyboardInterrupt  # as Ctrl+C landing right after the call

            s._add = interrupted
            kept = weakref.ref(caught)
            try:
                s.add(caught)
            except KeyboardInterrupt:
                pass  # a program that carries on after Ctrl+C
            del caught
            gc.collect()
            assert kept() is not None  # the library reads it
            np.full((4, 500), 0.75)  # reuses freed memory, if any was freed
            s._add = real
            s.start()
        gc.collect()
        assert kept() is None  # let go of once the schedule has ended
    assert np.array_equal(captured(sim), expected.T)


def test_segments_from_another_thread_come_in_order_and_running_dry_says_where(sim):
    sim.daqmxsim_set_time_scale(1.0)
    parts = [part(1000 + 13 * i, 200 + i) for i in range(20)]
    with aoquad.Outputs(volts=(-1, 1)) as outputs:
        s = outputs.schedule(100_000)
        for signal in parts[:10]:
            s.add(signal)
        s.start()

        def add_rest():
            for signal in parts[10:]:
                s.add(signal)
                time.sleep(0.005)

        adder = threading.Thread(target=add_rest)
        adder.start()
        adder.join()
        with pytest.raises(aoquad.DaqError) as raised:
            s.wait()  # nothing more comes, and no end: it runs dry
        assert raised.value.code == UNDERFLOW
        assert "ran dry after scan 1246 of segment 19" in raised.value.text
        with pytest.raises(aoquad.DaqError) as later:
            s.add(parts[0])
        assert later.value.code == UNDERFLOW
        assert [seg.number for seg in s.segments] == list(range(20))
    assert np.array_equal(captured(sim), np.concatenate(parts, axis=1).T)


@pytest.mark.parametrize("repeats, message", [
    (0, "repeats is 0"), (-1, "repeats is -1"), (True, "repeats must be"), (1.5, "repeats must be"),
    (2**62, "repeats is 4611686018427387904 with a signal of 10 scans: the segment would play"),
])
def test_repeats_that_are_no_count_are_refused(sim, repeats, message):
    with aoquad.Outputs() as outputs:
        with outputs.schedule(1000) as s:
            with pytest.raises(aoquad.InvalidArgumentError, match=message):
                s.add(part(10, 11) * 0.1, repeats=repeats)
            assert s.segments == []


def test_refusals_name_what_they_refuse_and_the_schedule_goes_on(sim):
    loud = part(50, 12) * 0.5
    loud[2, 17] = 1.5
    with aoquad.Outputs(volts=(-1, 1)) as outputs:
        with outputs.schedule(10_000) as s:
            with pytest.raises(aoquad.InvalidArgumentError) as raised:
                s.add(loud)
            assert "scan 17 of the block on ao2 is 1.5 V" in str(raised.value)
            with pytest.raises(aoquad.InvalidArgumentError, match="no scans"):
                s.add(np.zeros((4, 0)))
            one = s.add(np.zeros((4, 1)))
            with pytest.raises(aoquad.InvalidArgumentError, match="holds 1 scan"):
                s.start()
            with pytest.raises(aoquad.DaqError) as busy:
                outputs.set([0, 0, 0, 0])
            assert busy.value.code == aoquad.ERROR_BUSY
            s.add(part(100, 13) * 0.5)
            s.start()
            with pytest.raises(aoquad.DaqError) as again:
                s.start()
            assert again.value.code == aoquad.ERROR_BUSY
        assert one.number == 0 and s.segments[1].number == 1 and s.status == 0


def test_a_schedule_that_has_ended_adds_nothing_to_a_later_one(sim):
    first_part, later_part = part(300, 14), part(200, 15)
    with aoquad.Outputs(volts=(-1, 1)) as outputs:
        with outputs.schedule(10_000) as first:
            first.add(first_part)
            first.start()
        later = outputs.schedule(10_000)
        for call in (lambda: first.add(later_part), first.start):
            with pytest.raises(aoquad.DaqError) as raised:
                call()
            assert raised.value.code == aoquad.ERROR_NO_STREAM
            assert "another playback has begun" in str(raised.value)
        assert len(first.segments) == 1 and later.segments == []
        later.add(later_part)
        later.start()
        later.end()
        assert later.wait() and later.status == 0 and later.generated == 200
    assert [g.scans for g in read_timeline(sim.timeline)] == [300, 200]
    assert np.array_equal(captured(sim)[300:], later_part.T)



@pytest.mark.parametrize("call, told", [("add", aoquad.ERROR_NO_STREAM),
                                         ("start", aoquad.ERROR_NO_STREAM), ("end", None)])
def test_a_call_racing_the_begin_of_the_next_schedule_never_reaches_it(sim, call, told):
    # Thread A's call has found its schedule current when thread B aborts
    # it and begins the next one: the call is its own schedule's (aborted),
    # never the next one's.
    with aoquad.Outputs(volts=(-1, 1)) as outputs:
        first = outputs.schedule(10_000)
        own = part(300, 16)
        if call != "add":
            first.add(own)
        name = "_" + call
        real = getattr(first, name)
        reached, begun = threading.Event(), threading.Event()

        def held_up(*arguments):
            reached.set()
            begun.wait(0.5)  # until the next schedule has begun, if it can meanwhile
            return real(*arguments)

        setattr(first, name, held_up)
        outcome = []

        def racing():
            try:
                first.add(own) if call == "add" else getattr(first, call)()
                outcome.append(None)
            except aoquad.DaqError as error:
                outcome.append(error.code)

        a = threading.Thread(target=racing)
        a.start()
        assert reached.wait(5)
        first.abort()
        later = outputs.schedule(10_000)
        begun.set()
        a.join()
        assert outcome == [told]
        later_part = part(200, 17)
        later.add(later_part)
        later.start()
        later.end()
        assert later.wait() and later.status == 0 and later.generated == 200
        assert [segment.number for segment in later.segments] == [0]
    assert [g.scans for g in read_timeline(sim.timeline)] == [200]
    assert np.array_equal(captured(sim), later_part.T)
