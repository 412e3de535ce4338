"""The Python page's examples (examples/python), each run as a reader runs
it from the source tree's root, on the simulated chassis: in a scratch
folder that holds `examples`, `python` and a `build` folder with this
build's `bin`, so that whatever an example leaves behind shows."""

import os
import subprocess
import sys
import time
import wave
from pathlib import Path

import numpy as np
import pytest

from aoquad.timeline import read_timeline
from aoquad.wavfile import read_wav, write_wav
from conftest import LAYOUT, built, png_size


class Scratch:
    def __init__(self, root: Path):
        source = Path(built("AOQUAD_SOURCE_DIR"))
        self.work = root / "work"
        (self.work / "build").mkdir(parents=True)
        (self.work / "build" / "bin").symlink_to(Path(built("AOQUAD_RUN")).parent)
        for name in ("examples", "python"):
            (self.work / name).symlink_to(source / name)
        self.capture = root / "capture.wav"
        self.timeline = root / "timeline.csv"
        self.trace = root / "trace.txt"

    def environment(self, fail=None, **settings):
        env = {k: v for k, v in os.environ.items() if not k.startswith("DAQMXSIM_")}
        env.update(PYTHONPATH="python", DAQMXSIM_TIME_SCALE="0",
                   DAQMXSIM_CAPTURE=str(self.capture), DAQMXSIM_TIMELINE=str(self.timeline),
                   DAQMXSIM_TRACE=str(self.trace))
        env.update({f"DAQMXSIM_{name.upper()}": value for name, value in settings.items()})
        if fail:
            env["DAQMXSIM_FAIL"] = fail
        return env

    def run(self, *command, fail=None, timeout=120, **settings):
        """Runs the command; `settings` are more of the simulator's
        (devices="..." for DAQMXSIM_DEVICES)."""
        return subprocess.run([str(c) for c in command], cwd=self.work,
                              env=self.environment(fail, **settings), stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=timeout)

    def start(self, *command, **settings):
        """Starts the command with a pipe for its standard input."""
        return subprocess.Popen([str(c) for c in command], cwd=self.work,
                                env=self.environment(**settings), stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def python(self, example, *args, **kwargs):
        return self.run(sys.executable, f"examples/python/{example}", *args, **kwargs)

    def generations(self):
        return [(g.scans, g.status) for g in read_timeline(self.timeline)]

    def samples(self):
        return np.asarray(read_wav(self.capture).samples)

    def left_behind(self):
        return sorted(p.name for p in self.work.iterdir()
                      if p.name not in ("build", "examples", "python"))


@pytest.fixture
def scratch(tmp_path):
    return Scratch(tmp_path)


def test_play(scratch):
    run = scratch.python("play.py")
    assert run.returncode == 0, run.stderr
    assert "played 200000 scans, status 0" in run.stdout
    t = np.arange(200_000) / 100_000
    signal = np.stack([0.5 * np.sin(2 * np.pi * f * t) for f in (50, 100, 150, 200)])
    assert scratch.generations() == [(200_000, 0), (200_000, 0)]
    assert np.array_equal(scratch.samples(), np.concatenate([signal, signal], axis=1).T)


def test_loop(scratch):
    run = scratch.python("loop.py")
    assert run.returncode == 0, run.stderr
    [(looped, _), burst] = scratch.generations()
    assert looped >= 1000 and burst == (5000, 0)
    samples = scratch.samples()
    phase = np.arange(1000) / 1000
    period = np.stack([0.5 * np.sin(2 * np.pi * phase), np.where(phase < 0.5, 0.5, -0.5),
                       np.zeros(1000), np.zeros(1000)])
    assert np.array_equal(samples[:looped], period.T[np.arange(looped) % 1000])
    assert np.array_equal(samples[looped:, 2], np.tile(period[0], 5))
    assert f"{looped} scans" in run.stdout


def test_stream(scratch):
    run = scratch.python("stream.py")
    assert run.returncode == 0, run.stderr
    assert "streamed 200000 scans, status 0" in run.stdout
    assert scratch.generations() == [(200_000, 0)]
    sine = scratch.samples()[:, 0]
    assert 0.49 < np.abs(sine).max() <= 0.5 and not scratch.samples()[:, 1:].any()
    # No jump at the seams: a step of a 1 kHz sine of 0.5 V is at most 0.0315 V.
    assert np.abs(np.diff(sine)).max() < 0.032


def test_play_file(scratch, tmp_path):
    signal = np.random.default_rng(5).uniform(-1, 1, (123_457, 4))
    write_wav(tmp_path / "stimulus.wav", signal, 20_000)
    run = scratch.python("play_file.py", tmp_path / "stimulus.wav")
    assert run.returncode == 0, run.stderr
    assert run.stdout == "played 123457 scans at 20000 scans/s\n"
    assert scratch.generations() == [(123_457, 0)]
    assert np.array_equal(scratch.samples(), signal)


def integer_wav(path, kind):
    full = np.iinfo(kind)
    counts = np.random.default_rng(6).integers(full.min, full.max, (5000, 4), dtype=kind,
                                               endpoint=True)
    counts[:2] = [[full.min] * 4, [full.max] * 4]
    write_wav(path, counts, 10_000)
    return counts


@pytest.mark.parametrize("kind", [np.int16, np.int32])
def test_play_file_plays_integer_samples_as_volts(scratch, tmp_path, kind):
    """Divided by 2^(bits-1), as aoquad-run plays them: -1 to +1 V."""
    counts = integer_wav(tmp_path / "counts.wav", kind)
    run = scratch.python("play_file.py", tmp_path / "counts.wav")
    assert run.returncode == 0, run.stderr
    assert np.array_equal(scratch.samples(), counts / 2.0 ** (8 * counts.itemsize - 1))


def test_play_file_plays_the_builds_example_stimulus(scratch):
    stimulus = Path(built("AOQUAD_RUN")).parent.parent / "example.wav"
    with wave.open(str(stimulus), "rb") as f:
        counts = np.frombuffer(f.readframes(f.getnframes()), "<i2").reshape(-1, 4)
    run = scratch.python("play_file.py", stimulus)
    assert run.returncode == 0, run.stderr
    assert np.array_equal(scratch.samples(), counts / 32768.0)


@pytest.mark.parametrize("fail, code, said", [
    (None, 0, "played\n"),
    ("DAQmxStartTask=-200018", 1, "not played (status -200018): aoquad_outputs_start_n:"),
    ("DAQmxStartTask=200015", 1, "stopped on a warning (status 200015): aoquad_outputs_start_n:"),
])
def test_errors(scratch, fail, code, said):
    run = scratch.python("errors.py", fail=fail)
    assert run.returncode == code, run.stderr
    assert (run.stdout if code == 0 else run.stderr).startswith(said)
    if code == 0:
        assert scratch.generations() == [(20_000, 0)]


def test_plot(scratch):
    run = scratch.run("sh", "examples/python/plot.sh")
    assert run.returncode == 0, run.stderr
    assert run.stdout.endswith("wrote build/loop.png\n")
    assert png_size(scratch.work / "build" / "loop.png") == (1200, 900)
    assert scratch.left_behind() == []


def test_second_module(scratch):
    run = scratch.python("second_module.py", devices=LAYOUT)
    assert run.returncode == 0, run.stderr
    assert run.stdout == "18 outputs: cDAQ1Mod1/ao0 to cDAQ1Mod2/ao3\n"
    t = np.arange(5000) / 10_000
    signal = np.stack([0.5 * np.sin(2 * np.pi * 10 * (c + 1) * t) for c in range(4)])
    ramps = np.stack([np.linspace(0, 0.05 * (c + 1), 5000) for c in range(18)])
    assert np.array_equal(read_wav(scratch.capture).samples, signal.T)
    # A new channel count goes on in a numbered capture.
    assert np.array_equal(read_wav(scratch.capture.with_name("capture-2.wav")).samples, ramps.T)
    assert [(g.scans, g.channels) for g in read_timeline(scratch.timeline)] == [(5000, 4),
                                                                               (5000, 18)]


def test_trigger(scratch):
    run = scratch.python("trigger.py", devices=LAYOUT, triggers="/cDAQ1/PFI0@0.5")
    assert run.returncode == 0, run.stderr
    assert run.stdout == ("armed on /cDAQ1/PFI0, the clock at 44101.43 scans/s\n"
                          "44100 scans, status 0; success\n")
    t = np.arange(44_100) / 44_100
    pair = np.stack([0.5 * np.sin(2 * np.pi * 440 * t), 0.5 * np.cos(2 * np.pi * 440 * t)])
    assert np.array_equal(scratch.samples(), pair.T)
    trace = scratch.trace.read_text()
    # The edge came, and then both outputs were set to 0 V.
    assert "trigger(/cDAQ1/PFI0)" in trace
    assert trace.rstrip().splitlines()[-3].startswith("DAQmxWriteAnalogF64(")
    assert "[0, 0]" in trace.rstrip().splitlines()[-3]


def tone_of(hz, n, amplitude, rate=100_000):
    """As the examples make them."""
    t = np.arange(n) / rate
    return np.tile(amplitude * np.sin(2 * np.pi * hz * t), (4, 1))


def test_schedule_trial(scratch):
    run = scratch.python("schedule_trial.py")
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    assert lines == ["tone A     at scan      0 (?), planned 0",
                     "pause      at scan  20000 (?), planned 20000",
                     "tone B x 3 at scan  50000 (?), planned 50000",
                     "tone C     at scan 110000 (?), planned 110000",
                     "as planned"]
    rows = (scratch.work / "onsets.csv").read_text().splitlines()
    assert rows[0] == "segment,onset_scan,onset_seconds,planned_scan"
    assert rows[3] == "tone B x 3,50000,,50000"  # no seconds at time scale 0
    expected = np.concatenate([tone_of(440, 20_000, 0.5), np.zeros((4, 30_000)),
                               np.tile(tone_of(660, 20_000, 0.5), 3), tone_of(880, 20_000, 0.5)],
                              axis=1)
    assert np.array_equal(scratch.samples(), expected.T)
    assert scratch.generations() == [(130_000, 0)]
    assert scratch.left_behind() == ["onsets.csv"]


def test_schedule_until_key(scratch):
    process = scratch.start(sys.executable, "examples/python/schedule_until_key.py",
                            time_scale="1")
    assert process.stdout.readline() == "press Enter to replace the probe\n"
    time.sleep(0.45)
    out, err = process.communicate("\n", timeout=60)
    assert process.returncode == 0, err
    passes, latency = out.splitlines()
    count = int(passes.split()[3])
    assert passes == f"the probe played {count} passes" and count >= 4
    # At most one buffer (0.5 s) and one pass (0.1 s) after the key.
    milliseconds = float(latency.split()[3])
    assert latency.startswith("the target began ") and 0 <= milliseconds <= 650, latency
    probe, target = tone_of(500, 10_000, 0.3), tone_of(1000, 10_000, 0.8)
    expected = np.concatenate([np.tile(probe, count), target], axis=1)
    assert np.array_equal(scratch.samples(), expected.T)
