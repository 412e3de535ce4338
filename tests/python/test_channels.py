"""Outputs of any channel list, their settings, the library's version and
status texts, and the rate the clock runs at, on the simulated chassis's
layout of a cDAQ-9178 with an NI 9264 (16 channels) in slot 1 and an NI
9263 (4) in slot 2."""

import re
import time
from pathlib import Path

import numpy as np
import pytest

import aoquad
from aoquad.timeline import read_timeline
from aoquad.wavfile import read_wav
from conftest import built, interrupt_after, output_level


def rows_of(count, n, rate=1000.0):
    """A signal of `count` distinct rows of n scans, each ending away from 0 V."""
    t = np.arange(n) / rate
    return np.stack([0.1 * (c + 1) + 0.5 * np.sin(2 * np.pi * (c + 1) * t) for c in range(count)])


def names_of(channels):
    """The names a list of the form Mod/aoA:B (or one channel) expands to."""
    names = []
    for item in channels.split(","):
        device, lines = item.split("/ao")
        first, _, last = lines.partition(":")
        names += [f"{device}/ao{k}" for k in range(int(first), int(last or first) + 1)]
    return tuple(names)


LISTS = ["cDAQ1Mod2/ao0:3", "cDAQ1Mod1/ao0:15", "cDAQ1Mod2/ao1", "cDAQ1Mod1/ao0:15,cDAQ1Mod2/ao0:3"]


@pytest.mark.parametrize("channels", LISTS)
def test_play_loop_and_stream_on_any_list_are_captured_bit_for_bit(layout, channels):
    names = names_of(channels)
    k = len(names)
    signal = rows_of(k, 700)
    with aoquad.Outputs(channels=channels) as outputs:
        assert outputs.channels == names
        outputs.play(signal, rate=1000, block=64)
        looping = outputs.loop(signal[:, :100], rate=1000, repeats=2)
        assert looping.wait() and looping.status == 0
        with outputs.stream(rate=1000) as stream:
            stream.write(signal[:, :300])
            stream.write([row[300:] for row in signal])  # k arrays
        assert stream.status == 0
        assert [output_level(layout, name) for name in names] == list(signal[:, -1])
    expected = np.concatenate([signal, np.tile(signal[:, :100], 2), signal], axis=1).T
    assert np.array_equal(read_wav(layout.capture).samples, expected)
    assert [(g.scans, g.channels) for g in read_timeline(layout.timeline)] == \
        [(700, k), (200, k), (700, k)]


def test_one_output_takes_a_1d_signal_and_a_number_as_its_level(layout):
    signal = rows_of(1, 500)[0]
    with aoquad.Outputs(channels=["cDAQ1Mod2/ao3"]) as outputs:
        outputs.play(signal, rate=1000)
        outputs.play(list(signal), rate=1000)  # a sequence of numbers too
        outputs.set(0.75)
        assert output_level(layout, "cDAQ1Mod2/ao3") == 0.75
    assert np.array_equal(read_wav(layout.capture).samples[:, 0], np.tile(signal, 2))


def test_a_sequence_of_lists_is_one_task_in_its_order(layout):
    signal = rows_of(3, 200)
    with aoquad.Outputs(channels=["cDAQ1Mod2/ao3", "cDAQ1Mod1/ao15:14"]) as outputs:
        assert outputs.channels == ("cDAQ1Mod2/ao3", "cDAQ1Mod1/ao15", "cDAQ1Mod1/ao14")
        outputs.set([0.5, -0.5, 0.25])
        assert [output_level(layout, name) for name in outputs.channels] == [0.5, -0.5, 0.25]
        outputs.play(signal, rate=1000)
    assert np.array_equal(read_wav(layout.capture).samples, signal.T)


@pytest.mark.parametrize("call", ["play", "loop", "stream", "set"])
@pytest.mark.parametrize("given, error, message", [
    (np.zeros((100, 2)), ValueError, r"shape \(2, n\), one row per output, not \(100, 2\); for "
                                     r"one column per output pass \w+\.T \(shape \(2, 100\)\)"),
    (np.zeros(100), ValueError, r"shape \(2, n\), one row per output, not \(100,\)"),
    (np.zeros((4, 100)), ValueError, r"shape \(2, n\)"),
    ([np.zeros(10)] * 3, ValueError, "must be two arrays, one per output, not 3"),
    ([np.zeros(10), np.zeros(9)], ValueError, "two arrays must have the same length, not 10, 9"),
])
def test_a_signal_of_another_shape_than_the_outputs_is_refused(layout, call, given, error,
                                                             message):
    with aoquad.Outputs(channels="cDAQ1Mod2/ao0:1") as outputs:
        if call == "set":
            with pytest.raises(ValueError, match="two levels are needed, one per output"):
                outputs.set(given[0] if isinstance(given, list) else given)
            return
        with pytest.raises(error, match=message):
            if call == "stream":
                with outputs.stream(rate=1000, buffer=100) as stream:
                    stream.write(given)
            else:
                getattr(outputs, call)(given, rate=1000)
    assert read_timeline(layout.timeline) == []


def test_a_block_out_of_range_names_its_output_by_its_whole_name_where_ao_is_not_enough(layout):
    block = np.zeros((2, 50))
    block[1, 7] = 2.0
    with aoquad.Outputs(volts=(-1, 1), channels="cDAQ1Mod1/ao3,cDAQ1Mod2/ao3") as outputs:
        with outputs.stream(rate=1000, buffer=100) as stream:
            with pytest.raises(aoquad.InvalidArgumentError,
                               match="scan 7 of the block on cDAQ1Mod2/ao3 is 2 V"):
                stream.write(block)
            stream.abort()


@pytest.mark.parametrize("kwargs, error, message", [
    ({"channels": "cDAQ1Mod1/ao0:300"}, aoquad.InvalidArgumentError, "256"),
    ({"channels": "cDAQ1Mod2/ao0:7"}, aoquad.DaqError, "-200170"),
    ({"channels": 5}, aoquad.InvalidArgumentError, "channels must be text"),
    ({"device": "cDAQ1", "channels": "cDAQ1Mod1/ao0"}, aoquad.InvalidArgumentError,
     "the device or the channels, not both"),
])
def test_a_list_that_cannot_be_opened_is_refused(layout, kwargs, error, message):
    with pytest.raises(error) as raised:
        aoquad.Outputs(**kwargs)
    assert message in str(raised.value) or message == str(raised.value.code)


def test_settings_are_read_back_and_a_refused_one_changes_nothing(layout):
    with aoquad.Outputs(volts=(-1, 1), channels="cDAQ1Mod2/ao0:1") as outputs:
        assert [outputs.setting(name) for name in
                ("start_trigger", "start_trigger_edge", "after_playback")] == ["", "rising", "hold"]
        outputs.configure(start_trigger="/cDAQ1/PFI1", start_trigger_edge="falling",
                          after_playback="zero")
        assert [outputs.setting(name) for name in
                ("start_trigger", "start_trigger_edge", "after_playback")] == \
            ["/cDAQ1/PFI1", "falling", "zero"]
        for settings, message in [
            ({"start_trigger": "", "after_playback": "never"}, "after_playback takes hold or zero"),
            ({"start_trigger": "", "loudness": "11"},
             "there is no setting loudness: the settings are start_trigger, start_trigger_edge, "
             "after_playback"),
            ({"start_trigger_edge": "both"}, "start_trigger_edge takes rising or falling"),
            ({"start_trigger": 0}, "the setting start_trigger takes text"),
        ]:
            with pytest.raises(aoquad.InvalidArgumentError, match=message):
                outputs.configure(**settings)
            assert outputs.setting("start_trigger") == "/cDAQ1/PFI1"  # all or nothing
            assert outputs.setting("after_playback") == "zero"
        with pytest.raises(aoquad.InvalidArgumentError, match="there is no setting volume"):
            outputs.setting("volume")
        outputs.configure(start_trigger=None)
        assert outputs.setting("start_trigger") == ""
    with aoquad.Outputs(volts=(1, 2), channels="cDAQ1Mod2/ao0") as outputs:
        with pytest.raises(aoquad.InvalidArgumentError, match="needs 0 V in the declared range"):
            outputs.configure(after_playback="zero")


def test_a_setting_is_refused_while_a_playback_runs(layout):
    layout.daqmxsim_set_time_scale(1.0)
    with aoquad.Outputs(channels="cDAQ1Mod2/ao0:1") as outputs:
        looping = outputs.loop(rows_of(2, 100), rate=1000)
        with pytest.raises(aoquad.DaqError) as raised:
            outputs.configure(after_playback="zero")
        assert raised.value.code == aoquad.ERROR_BUSY
        assert outputs.setting("after_playback") == "hold"
        looping.abort()


def test_a_triggered_start_waits_for_the_edge_then_plays(layout):
    signal = rows_of(2, 300)
    with aoquad.Outputs(channels="cDAQ1Mod2/ao0:1") as outputs:
        outputs.configure(start_trigger="/cDAQ1/PFI0")
        playback = outputs.start(signal, rate=1000)
        assert playback.wait(timeout=0.3) is False  # armed: nothing is generated
        assert playback.generated == 0 and not playback.done
        assert layout.daqmxsim_fire_trigger(b"/cDAQ1/PFI0") == 0
        assert playback.wait(timeout=10) and playback.status == 0
        assert playback.generated == 300
        # An edge scheduled by the simulator: play blocks until it has played.
        assert layout.daqmxsim_set_triggers(b"/cDAQ1/PFI0@0.2") == 0
        layout.daqmxsim_set_time_scale(1.0)
        begun = time.monotonic()
        outputs.play(signal[:, :100], rate=1000)
        assert time.monotonic() - begun >= 0.2 + 0.1
    assert np.array_equal(read_wav(layout.capture).samples,
                          np.concatenate([signal, signal[:, :100]], axis=1).T)


def test_a_loop_and_a_stream_wait_for_the_edge_too(layout):
    signal = rows_of(2, 200)
    layout.daqmxsim_set_triggers(b"/cDAQ1/PFI0@0")
    with aoquad.Outputs(channels="cDAQ1Mod2/ao2:3") as outputs:
        outputs.configure(start_trigger="/cDAQ1/PFI0", start_trigger_edge="falling")
        assert outputs.loop(signal, rate=1000, repeats=2).wait()
        with outputs.stream(rate=1000, buffer=100) as stream:
            stream.write(signal)
    assert np.array_equal(read_wav(layout.capture).samples,
                          np.concatenate([signal, signal, signal], axis=1).T)


def test_a_terminal_the_chassis_has_not_got_fails_the_start_with_the_drivers_code(layout):
    with aoquad.Outputs(channels="cDAQ1Mod2/ao0:1") as outputs:
        outputs.configure(start_trigger="/cDAQ1/PFI7")
        with pytest.raises(aoquad.DaqError) as raised:
            outputs.play(rows_of(2, 100), rate=1000)
        assert raised.value.code == -89120
        outputs.configure(start_trigger="")
        outputs.play(rows_of(2, 100), rate=1000)  # the outputs are not left busy


@pytest.mark.parametrize("after", ["hold", "zero"])
def test_ctrl_c_ends_an_armed_play_at_once_and_zero_sets_0_v(layout, after):
    layout.daqmxsim_set_time_scale(1.0)
    with aoquad.Outputs(channels="cDAQ1Mod1/ao4:5") as outputs:
        outputs.set([0.3, -0.3])
        outputs.configure(start_trigger="/cDAQ1/PFI0", after_playback=after)
        timer, sent = interrupt_after(0.3)
        with pytest.raises(KeyboardInterrupt):
            outputs.play(rows_of(2, 1000), rate=1000)  # no edge ever comes
        stopped = time.monotonic()
        timer.join()
        assert stopped - sent[0] < 0.2
        assert outputs._playback.status == aoquad.ERROR_ABORTED
        levels = [output_level(layout, name) for name in outputs.channels]
        assert levels == ([0.3, -0.3] if after == "hold" else [0.0, 0.0])
    assert read_timeline(layout.timeline) == []  # an armed generation leaves no row


@pytest.mark.parametrize("ending", ["completed", "aborted", "failed"])
def test_after_playback_zero_sets_every_output_to_0_v_however_it_ended(layout, ending):
    signal = rows_of(16, 2000)
    if ending == "failed":
        assert layout.daqmxsim_set_fail(b"done#1@500=-200290") == 0
    else:
        layout.daqmxsim_set_time_scale(1.0 if ending == "aborted" else 0.0)
    with aoquad.Outputs(channels="cDAQ1Mod1/ao0:15") as outputs:
        outputs.configure(after_playback="zero")
        playback = outputs.start(signal, rate=1000)
        if ending == "aborted":
            playback.wait(timeout=0.3)
            playback.abort()
            assert playback.status == aoquad.ERROR_ABORTED
        elif ending == "failed":
            with pytest.raises(aoquad.DaqError) as raised:
                playback.wait()
            assert raised.value.code == -200290
        else:
            assert playback.wait() and playback.status == 0
        assert 0 < playback.generated
        assert [output_level(layout, name) for name in outputs.channels] == [0.0] * 16
    captured = read_wav(layout.capture).samples
    assert np.array_equal(captured, signal[:, :len(captured)].T)


def test_the_rate_is_the_one_the_clock_runs_at(layout):
    with aoquad.Outputs(channels="cDAQ1Mod2/ao0:1") as outputs:
        playback = outputs.start(rows_of(2, 100), rate=44_100)
        assert playback.requested_rate == 44_100
        assert playback.rate == 80e6 / round(80e6 / 44_100)  # 44,101.43: 80 MHz / 1,814
        playback.wait()
        with outputs.stream(rate=48_000, buffer=100) as stream:
            assert stream.rate == 80e6 / 1667
            stream.write(rows_of(2, 100))
        assert outputs.start(rows_of(2, 100), rate=10_000).rate == 10_000


def test_the_library_version_is_the_packages():
    assert aoquad.library_version() == tuple(int(n) for n in aoquad.__version__.split("."))
    header = Path(built("AOQUAD_HOST_HEADER")).read_text()
    assert tuple(int(re.search(rf"#define AOQUAD_VERSION_{part} (\d+)", header).group(1))
                 for part in ("MAJOR", "MINOR", "PATCH")) == aoquad.library_version()


def test_status_texts_name_every_code(sim):
    assert aoquad.status_text(0) == "success"
    assert aoquad.status_text(aoquad.ERROR_BUSY).startswith("busy")
    assert aoquad.status_text(aoquad.ERROR_NO_STREAM) != aoquad.status_text(aoquad.ERROR_BUSY)
    assert "reserved" in aoquad.status_text(-50103)  # the driver's own text
    assert "\n" not in aoquad.status_text(-200290)
    for code in (1.5, True, "0", 2**31):
        with pytest.raises(aoquad.InvalidArgumentError, match="a status code is a whole number"):
            aoquad.status_text(code)
