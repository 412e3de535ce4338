"""`aoquad-run play FILE` on the simulated chassis, as a user runs it."""

import os
import pty
import signal
import subprocess
import time

import numpy as np
import pytest

from aoquad.timeline import read_timeline
from aoquad.wavfile import read_wav, write_wav
from conftest import built


@pytest.fixture
def run_play(tmp_path):
    """Runs aoquad-run play with the capture and timeline in tmp_path."""
    program = built("AOQUAD_RUN")
    env = {k: v for k, v in os.environ.items() if not k.startswith("DAQMXSIM_")}
    env.update(DAQMXSIM_TIME_SCALE="0", DAQMXSIM_CAPTURE=str(tmp_path / "capture.wav"),
               DAQMXSIM_TIMELINE=str(tmp_path / "timeline.csv"))

    def run(*args, scale="0", **kwargs):
        env["DAQMXSIM_TIME_SCALE"] = scale
        kwargs.setdefault("stdout", subprocess.PIPE)
        kwargs.setdefault("stderr", subprocess.PIPE)
        return subprocess.Popen([program, "play", *map(str, args)], env=env,
                                stdin=subprocess.DEVNULL, text=True, **kwargs)

    return run


def finish(process, timeout=30):
    out, err = process.communicate(timeout=timeout)
    return process.returncode, out, err


def sound(path, frames, channels, dtype, rate=8000):
    t = np.arange(frames) / rate
    volts = np.stack([np.sin(2 * np.pi * (50 + 20 * c) * t) * (0.9 - 0.2 * c)
                      for c in range(channels)], axis=1)
    if np.dtype(dtype).kind == "i":
        samples = np.round(volts * np.iinfo(dtype).max).astype(dtype)
        expected = samples / 2.0 ** (8 * np.dtype(dtype).itemsize - 1)
    else:
        samples = volts.astype(dtype)
        expected = samples.astype(np.float64)
    write_wav(path, samples, rate)
    return np.hstack([expected, np.zeros((frames, 4 - channels))])


@pytest.mark.parametrize("channels, dtype, options, rate", [
    (4, np.float64, [], 8000),
    (2, np.int16, ["--rate", "1000"], 1000),
    (1, np.float32, ["--volts=-1,1", "--block", "100"], 8000),
    (3, np.int32, ["--device", "cDAQ1"], 8000),
])
def test_a_sound_file_plays_and_the_capture_holds_it(tmp_path, run_play, channels, dtype,
                                                     options, rate):
    expected = sound(tmp_path / "in.wav", 1234, channels, dtype)
    code, out, err = finish(run_play(*options, tmp_path / "in.wav"))
    assert (code, out, err) == (0, "", "")
    capture = read_wav(tmp_path / "capture.wav")
    assert capture.rate == rate
    assert np.array_equal(capture.samples, expected)
    [generation] = read_timeline(tmp_path / "timeline.csv")
    assert (generation.scans, generation.status) == (1234, 0)


@pytest.mark.parametrize("extension", ["flac", "aiff"])
def test_other_sound_formats_play_as_their_wav_does(tmp_path, run_play, extension):
    expected = sound(tmp_path / "in.wav", 800, 4, np.int16)
    converted = tmp_path / f"in.{extension}"
    subprocess.run(["sox", tmp_path / "in.wav", converted], check=True)
    code, out, err = finish(run_play(converted))
    assert (code, err) == (0, "")
    assert np.array_equal(read_wav(tmp_path / "capture.wav").samples, expected)


def test_failures_say_why_on_one_line(tmp_path, run_play):
    write_wav(tmp_path / "five.wav", np.zeros((10, 5)), 1000)
    write_wav(tmp_path / "loud.wav", np.full((10, 4), 2.0), 1000)
    write_wav(tmp_path / "ok.wav", np.zeros((10, 4)), 1000)
    write_wav(tmp_path / "empty.wav", np.zeros((0, 4)), 1000)
    (tmp_path / "text.wav").write_text("not a sound")
    cases = [
        ([tmp_path / "missing.wav"], "missing.wav"),
        ([tmp_path / "text.wav"], "text.wav"),
        ([tmp_path / "five.wav"], "5 channels"),
        ([tmp_path / "empty.wav"], "at least 2 scans"),
        (["--volts", "-1,1", tmp_path / "loud.wav"], "aoquad_outputs_start"),
        (["--rate", "1e7", tmp_path / "ok.wav"], "aoquad_outputs_start"),
        # A rate of 0 is the user's, not "the file's rate".
        (["--rate", "0", tmp_path / "ok.wav"], "-200077"),
        (["--volts", "1,-1", tmp_path / "ok.wav"], "range"),
    ]
    for args, reason in cases:
        code, out, err = finish(run_play(*args))
        assert code == 1, (args, err)
        assert err.startswith("aoquad-run: ") and err.count("\n") == 1 and reason in err, err
        assert out == ""


@pytest.mark.parametrize("args", [
    [], ["a.wav", "b.wav"], ["--rate", "fast", "a.wav"], ["--rate"], ["--volts", "1", "a.wav"],
    ["--block", "-3", "a.wav"], ["--block", "1.5", "a.wav"], ["--loud", "a.wav"],
])
def test_a_malformed_command_line_is_usage(run_play, args):
    code, out, err = finish(run_play(*args))
    assert code == 2 and "usage: aoquad-run play" in err


def test_ctrl_c_stops_the_playback_and_exits_130(tmp_path, run_play):
    write_wav(tmp_path / "long.wav", np.full((100_000, 4), 0.5), 10_000)  # 10 s
    process = run_play(tmp_path / "long.wav", scale="1")
    time.sleep(1.0)
    process.send_signal(signal.SIGINT)
    sent = time.monotonic()
    code, out, err = finish(process)
    assert time.monotonic() - sent < 1.0
    assert code == 130 and "interrupted" in err
    [generation] = read_timeline(tmp_path / "timeline.csv")
    assert 0 < generation.scans < 100_000  # stopped early


def test_progress_is_shown_on_a_terminal_only(tmp_path, run_play):
    write_wav(tmp_path / "short.wav", np.zeros((2000, 4)), 10_000)
    leader, follower = pty.openpty()
    process = run_play(tmp_path / "short.wav", scale="1", stdout=follower)
    os.close(follower)
    shown = b""
    while True:
        try:
            chunk = os.read(leader, 4096)
        except OSError:  # the terminal closed with the program
            break
        if not chunk:
            break
        shown += chunk
    os.close(leader)
    assert process.wait(timeout=30) == 0
    assert b"/ 0.2 s" in shown and b"2000 / 2000 scans" in shown
