"""`aoquad-run play` on other outputs than ao0:3 (--channels), with a start
trigger (--trigger) and 0 V after the playback (--zero-after), and what it
says of the rate the clock runs at, on the simulated chassis's layout of a
cDAQ-9178 with an NI 9264 (16 channels) in slot 1 and an NI 9263 in slot 2."""

import os
import re
import signal
import subprocess
import time
from pathlib import Path

import numpy as np
import pytest

from aoquad.timeline import read_timeline
from aoquad.wavfile import read_wav, write_wav
from conftest import LAYOUT, built


@pytest.fixture
def play(tmp_path):
    """Runs aoquad-run play on LAYOUT; returns (exit status, stdout, stderr)."""
    def run(*args, scale="0", wait=True, **env):
        environment = {k: v for k, v in os.environ.items() if not k.startswith("DAQMXSIM_")}
        environment.update(DAQMXSIM_DEVICES=LAYOUT, DAQMXSIM_TIME_SCALE=scale,
                           DAQMXSIM_CAPTURE=str(tmp_path / "capture.wav"),
                           DAQMXSIM_TIMELINE=str(tmp_path / "timeline.csv"),
                           DAQMXSIM_TRACE=str(tmp_path / "trace.txt"), **env)
        process = subprocess.Popen([built("AOQUAD_RUN"), "play", *map(str, args)],
                                   env=environment, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if not wait:
            return process
        out, err = process.communicate(timeout=60)
        return process.returncode, out, err
    return run


def sound(path, frames, channels, rate=8000):
    """A float WAV of distinct channels, each ending away from 0 V; its samples."""
    t = np.arange(frames) / rate
    samples = np.stack([0.05 * (c + 1) + 0.4 * np.sin(2 * np.pi * (30 + 7 * c) * t)
                        for c in range(channels)], axis=1).astype(np.float32)
    write_wav(path, samples, rate)
    return samples.astype(np.float64)


def generations(tmp_path):
    path = tmp_path / "timeline.csv"
    return [(g.scans, g.status, g.channels) for g in read_timeline(path)] if path.exists() else []


def level_writes(tmp_path):
    """The levels of each software-timed write in the trace."""
    return [[float(v) for v in m.split(", ")] for m in re.findall(
        r"DAQmxWriteAnalogF64\(#\d+, 1, 1, [^,]+, 1, \[([^\]]*)\]",
        (tmp_path / "trace.txt").read_text())]


@pytest.mark.parametrize("file_channels, channels, outputs", [
    (2, "cDAQ1Mod2/ao0:3", 4),                    # another module; two outputs at 0 V
    (16, "cDAQ1Mod1/ao0:15", 16),
    (1, "cDAQ1Mod2/ao3", 1),
    (3, "cDAQ1Mod2/ao3,cDAQ1Mod1/ao15:14", 3),    # in the list's order
])
@pytest.mark.parametrize("mode", [[], ["--repeat", "2"]])
def test_the_files_channels_play_on_the_lists_outputs(tmp_path, play, file_channels, channels,
                                                     outputs, mode):
    samples = sound(tmp_path / "in.wav", 3000, file_channels)
    code, out, err = play("--channels", channels, *mode, tmp_path / "in.wav")
    assert (code, out, err) == (0, "", "")
    expected = np.hstack([samples, np.zeros((3000, outputs - file_channels))])
    passes = 2 if mode else 1
    assert np.array_equal(read_wav(tmp_path / "capture.wav").samples, np.tile(expected, (passes, 1)))
    assert generations(tmp_path) == [(3000 * passes, 0, outputs)]


def test_a_file_with_more_channels_than_outputs_is_refused_before_anything_plays(tmp_path, play):
    sound(tmp_path / "in.wav", 100, 3)
    code, out, err = play("--channels", "cDAQ1Mod2/ao0:1", tmp_path / "in.wav")
    assert code == 1 and err == (f"aoquad-run: {tmp_path / 'in.wav'}: 3 channels, but there are "
                                 "only 2 outputs in cDAQ1Mod2/ao0:1\n")
    assert generations(tmp_path) == []


@pytest.mark.parametrize("args, said", [
    (["--channels", "cDAQ1Mod2/ao0:1", "--device", "cDAQ1"], "--device and --channels exclude"),
    (["--channels="], "--channels takes a list of channels"),
    (["--trigger", ""], "--trigger takes a terminal"),
    (["--zero-after", "--zero-after"], "an option given twice"),
])
def test_malformed_options_are_usage(tmp_path, play, args, said):
    code, out, err = play(*args, "a.wav")
    assert code == 2 and err.startswith(f"aoquad-run play: {said}") and "usage:" in err, err


@pytest.mark.parametrize("channels, said", [
    ("cDAQ1Mod2/ao0:7", "-200170"),  # the NI 9263 has ao0:3
    ("cDAQ1Mod1/ao0:300", "256"),
])
def test_a_list_the_library_or_the_driver_refuses_is_said_on_one_line(tmp_path, play, channels,
                                                                     said):
    sound(tmp_path / "in.wav", 100, 2)
    code, out, err = play("--channels", channels, tmp_path / "in.wav")
    assert code == 1 and err.count("\n") == 1 and said in err, err
    assert "aoquad_outputs_open_channels" in err


def test_a_value_out_of_range_names_the_output_by_its_whole_name_where_needed(tmp_path, play):
    samples = np.zeros((100, 2), np.float32)
    samples[40, 1] = 3.0
    write_wav(tmp_path / "in.wav", samples, 1000)
    code, out, err = play("--volts=-1,1", "--channels", "cDAQ1Mod1/ao0,cDAQ1Mod2/ao0",
                          tmp_path / "in.wav")
    assert code == 1 and "scan 40 (at 0.04 s) on cDAQ1Mod2/ao0 is 3 V" in err, err
    code, out, err = play("--volts=-1,1", "--channels", "cDAQ1Mod1/ao7:8", tmp_path / "in.wav")
    assert code == 1 and "scan 40 (at 0.04 s) on ao8 is 3 V" in err, err
    assert generations(tmp_path) == []


@pytest.mark.parametrize("mode", [[], ["--loop"]])
def test_a_triggered_playback_says_it_waits_for_the_edge_then_plays(tmp_path, play, mode):
    samples = sound(tmp_path / "in.wav", 2000, 2, rate=10_000)
    process = play("--channels", "cDAQ1Mod2/ao0:1", "--trigger", "/cDAQ1/PFI0", *mode,
                   tmp_path / "in.wav", scale="1", wait=False,
                   DAQMXSIM_TRIGGERS="/cDAQ1/PFI0@0.5")
    line = process.stderr.readline()
    assert line == "aoquad-run: waiting for a rising edge on /cDAQ1/PFI0\n"
    if mode:
        time.sleep(1.0)
        process.send_signal(signal.SIGINT)
    out, err = process.communicate(timeout=30)
    assert process.returncode == (130 if mode else 0), err
    captured = read_wav(tmp_path / "capture.wav").samples
    if mode:
        assert 2000 < len(captured) and np.array_equal(captured, samples[np.arange(len(captured))
                                                                         % 2000])
    else:
        assert err == "" and np.array_equal(captured, samples)
    [row] = read_timeline(tmp_path / "timeline.csv")
    trace = (tmp_path / "trace.txt").read_text()
    assert "trigger(/cDAQ1/PFI0)" in trace and row.start >= 0.5


def test_ctrl_c_ends_a_playback_that_waits_for_its_edge(tmp_path, play):
    sound(tmp_path / "in.wav", 2000, 2)
    process = play("--channels", "cDAQ1Mod2/ao0:1", "--trigger", "/cDAQ1/PFI1", "--zero-after",
                   tmp_path / "in.wav", scale="1", wait=False)
    assert process.stderr.readline() == "aoquad-run: waiting for a rising edge on /cDAQ1/PFI1\n"
    time.sleep(0.5)
    process.send_signal(signal.SIGINT)
    sent = time.monotonic()
    out, err = process.communicate(timeout=30)
    assert time.monotonic() - sent < 2.0
    assert process.returncode == 130 and "interrupted" in err
    assert generations(tmp_path) == []  # armed, never generated
    assert level_writes(tmp_path)[-1] == [0.0, 0.0]


def test_a_terminal_the_chassis_has_not_got_is_the_drivers_error(tmp_path, play):
    sound(tmp_path / "in.wav", 100, 2)
    for mode in ([], ["--repeat", "3"]):
        code, out, err = play("--channels", "cDAQ1Mod2/ao0:1", "--trigger", "/cDAQ1/PFI9", *mode,
                              tmp_path / "in.wav")
        assert code == 1 and "-89120" in err, err
    assert generations(tmp_path) == []


@pytest.mark.parametrize("zero", [True, False])
def test_zero_after_sets_every_output_to_0_v_once_it_has_played(tmp_path, play, zero):
    samples = sound(tmp_path / "in.wav", 500, 3)
    code, out, err = play("--channels", "cDAQ1Mod1/ao0:3", *(["--zero-after"] if zero else []),
                          tmp_path / "in.wav")
    assert (code, err) == (0, "")
    assert np.array_equal(read_wav(tmp_path / "capture.wav").samples[:, :3], samples)
    assert level_writes(tmp_path) == ([[0.0] * 4] if zero else [])


def test_zero_after_on_a_range_without_0_v_is_refused(tmp_path, play):
    write_wav(tmp_path / "in.wav", np.full((100, 4), 1.5, np.float32), 1000)
    code, out, err = play("--volts", "1,2", "--zero-after", tmp_path / "in.wav")
    assert code == 1 and "after_playback zero needs 0 V in the declared range" in err, err
    assert generations(tmp_path) == []


@pytest.mark.parametrize("options, rate, said", [
    ([], 44_100, "the file's 44100"),
    (["--rate", "48000"], 8000, "--rate's 48000"),
    (["--repeat", "2", "--rate", "48000"], 8000, "--rate's 48000"),
])
def test_a_rate_the_clock_cannot_make_exactly_is_said_with_both_rates(tmp_path, play, options,
                                                                     rate, said):
    sound(tmp_path / "in.wav", 1000, 4, rate=rate)
    actual = 80e6 / round(80e6 / (48_000 if "48000" in options else 44_100))
    code, out, err = play("--channels", "cDAQ1Mod2/ao0:3", *options, tmp_path / "in.wav")
    assert code == 0 and err == (f"aoquad-run: the sample clock runs at {actual:.9g} scans/s, "
                                 f"the nearest it makes to {said} scans/s\n")


def test_the_second_module_example_plays_on_slot_2_after_the_edge(tmp_path):
    """The shell player page's example of a second module, as a user runs it."""
    program = Path(built("AOQUAD_RUN"))
    env = {k: v for k, v in os.environ.items() if not k.startswith("DAQMXSIM_")}
    env.update(PATH=f"{program.parent}{os.pathsep}{env.get('PATH', '')}",
               DAQMXSIM_DEVICES=LAYOUT, DAQMXSIM_TRIGGERS="/cDAQ1/PFI0@0.2",
               DAQMXSIM_TIME_SCALE="0", DAQMXSIM_CAPTURE=str(tmp_path / "capture.wav"),
               DAQMXSIM_TIMELINE=str(tmp_path / "timeline.csv"),
               DAQMXSIM_TRACE=str(tmp_path / "trace.txt"))
    example = Path(__file__).resolve().parents[2] / "examples" / "sh" / "second_module.sh"
    run = subprocess.run(["sh", example], cwd=tmp_path, env=env, stdin=subprocess.DEVNULL,
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert run.stderr == ("aoquad-run: the sample clock runs at 44101.4333 scans/s, the nearest "
                          "it makes to the file's 44100 scans/s\n"
                          "aoquad-run: waiting for a rising edge on /cDAQ1/PFI0\n")
    assert np.array_equal(read_wav(tmp_path / "capture.wav").samples,
                          read_wav(tmp_path / "pair.wav").samples)
    assert generations(tmp_path) == [(44_100, 0, 2)]
    assert level_writes(tmp_path)[-1] == [0.0, 0.0]
