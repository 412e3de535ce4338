"""`aoquad-run play A B C`: several sound files back to back in one
generation, with --gap's 0 V between them and --onsets' file of where and
when each began, on the simulated chassis."""

import csv
import signal
import time
from pathlib import Path

import numpy as np
import pytest

from aoquad.timeline import read_timeline
from aoquad.wavfile import read_wav, write_wav
from test_play_command import (finish, read_timeline_if_any, run_play,  # noqa: F401 (a fixture)
                               run_shell_example)


def files_of(tmp_path, lengths, channels=2, rate=10_000, seed=1):
    """WAV files of float32 samples in (-0.9, 0.9); their paths and samples."""
    rng = np.random.default_rng(seed)
    paths, samples = [], []
    for k, frames in enumerate(lengths):
        data = rng.uniform(-0.9, 0.9, (frames, channels)).astype(np.float32)
        path = tmp_path / f"part {k}.wav"
        write_wav(path, data, rate)
        paths.append(path)
        samples.append(np.hstack([data.astype(np.float64), np.zeros((frames, 4 - channels))]))
    return paths, samples


def onsets_of(path):
    with open(path, newline="") as f:
        return list(csv.reader(f))


@pytest.mark.parametrize("scale", ["0", "1"])
def test_the_files_play_back_to_back_with_their_gaps_and_say_where_each_began(tmp_path, run_play,
                                                                             scale):
    lengths = [12_345, 1, 7000, 2]
    paths, samples = files_of(tmp_path, lengths)
    paths[1] = paths[1].rename(tmp_path / "one, two.wav")  # a name CSV must quote
    code, out, err = finish(run_play("--volts", "-1,1", "--gap", "0.025", "--block", "1000",
                                     "--onsets", tmp_path / "onsets.csv", *paths, scale=scale))
    assert (code, err) == (0, ""), err
    gap = np.zeros((250, 4))
    expected = np.concatenate([samples[0], gap, samples[1], gap, samples[2], gap, samples[3]])
    assert np.array_equal(read_wav(tmp_path / "capture.wav").samples, expected)
    [generation] = read_timeline(tmp_path / "timeline.csv")
    assert generation.scans == len(expected)
    rows = onsets_of(tmp_path / "onsets.csv")
    assert rows[0] == ["file", "onset_scan", "onset_seconds", "scans_played"]
    assert [row[0] for row in rows[1:]] == [str(p) for p in paths]
    onsets = [int(row[1]) for row in rows[1:]]
    assert onsets == [0, 12_595, 12_846, 20_096]
    assert [int(row[3]) for row in rows[1:]] == lengths
    seconds = [row[2] for row in rows[1:]]
    if scale == "0":
        assert seconds == ["nan"] * 4  # not in real time
    else:
        assert all(len(s.split(".")[1]) == 9 for s in seconds)
        times = np.array([float(s) for s in seconds])
        assert np.allclose(times - times[0], np.array(onsets) / 10_000, atol=1e-9)
    assert (tmp_path / "onsets.csv").read_text().splitlines()[2].startswith('"')


def test_one_file_with_its_onset(tmp_path, run_play):
    paths, samples = files_of(tmp_path, [5000], channels=4)
    code, out, err = finish(run_play("--volts", "-1,1", "--onsets", tmp_path / "o.csv", *paths))
    assert (code, err) == (0, "")
    assert onsets_of(tmp_path / "o.csv")[1][1:] == ["0", "nan", "5000"]
    assert np.array_equal(read_wav(tmp_path / "capture.wav").samples, samples[0])


@pytest.mark.parametrize("change, said", [
    ("rate", "part 1.wav: 2 channels at 8000 scans/s, but"),
    ("channels", "part 1.wav: 3 channels at 10000 scans/s, but"),
    ("range", "part 1.wav: scan 17 (at 0.0017 s) on ao1 is 5 V, outside the outputs' range"),
])
def test_files_that_do_not_match_are_refused_before_anything_plays(tmp_path, run_play, change,
                                                                   said):
    paths, _ = files_of(tmp_path, [1000, 1000, 1000])
    odd = np.full((500, 3 if change == "channels" else 2), 0.1, np.float32)
    if change == "range":
        odd[17, 1] = 5.0
    write_wav(paths[1], odd, 8000 if change == "rate" else 10_000)
    code, out, err = finish(run_play("--volts", "-1,1", *paths))
    assert code == 1 and said in err and err.count("\n") == 1, err
    assert read_timeline_if_any(tmp_path) == []


@pytest.mark.parametrize("option, said", [
    (["--gap", "1e15"], "--gap 1e+15 s at 10000 scans/s is more scans than a run can count"),
    (["--onsets", "no such folder/o.csv"], "no such folder/o.csv: cannot be written"),
])
def test_a_gap_or_onsets_file_that_cannot_be_is_refused_before_anything_plays(tmp_path, run_play,
                                                                              option, said):
    paths, _ = files_of(tmp_path, [1000, 1000])
    code, out, err = finish(run_play("--volts", "-1,1", *option, *paths))
    assert code == 1 and said in err and "nothing was played" in err, err
    assert read_timeline_if_any(tmp_path) == []


@pytest.mark.parametrize("args, said", [
    (["--loop", "a.wav", "b.wav"], "--loop and --repeat play one sound file, not several"),
    (["--repeat", "2", "a.wav", "b.wav"], "--loop and --repeat play one sound file, not several"),
    (["a.wav", "-"], "standard input plays alone, without --onsets"),
    (["--onsets", "o.csv", "-"], "standard input plays alone, without --onsets"),
    (["--gap", "-1", "a.wav", "b.wav"], "--gap takes a number of seconds, 0 or more: '-1'"),
])
def test_what_several_files_refuse_is_usage(run_play, args, said):
    code, out, err = finish(run_play(*args))
    assert code == 2 and err.startswith(f"aoquad-run play: {said}") and "usage:" in err, err


def test_a_stop_signal_ends_the_run_and_the_onsets_say_what_played(tmp_path, run_play):
    paths, samples = files_of(tmp_path, [20_000, 20_000, 20_000])  # 2 s each
    process = run_play("--volts", "-1,1", "--onsets", tmp_path / "o.csv", *paths, scale="1")
    time.sleep(1.0)
    process.send_signal(signal.SIGINT)
    code, out, err = finish(process)
    assert code == 130 and "interrupted" in err
    rows = onsets_of(tmp_path / "o.csv")[1:]
    played = int(rows[0][3])
    assert 0 < played < 20_000 and rows[0][1] == "0"
    assert rows[2][1:] == ["-1", "nan", "0"]  # never begun
    assert np.array_equal(read_wav(tmp_path / "capture.wav").samples, samples[0][:played])


def test_the_shell_example_plays_the_files_and_writes_their_onsets(tmp_path):
    """examples/sh/play_files.sh, as a user runs it."""
    example = Path(__file__).resolve().parents[2] / "examples" / "sh" / "play_files.sh"
    run = run_shell_example(tmp_path, example)
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines() == ["file,onset_scan,onset_seconds,scans_played",
                                       "tone300.wav,0,nan,5000", "tone600.wav,15000,nan,5000",
                                       "tone900.wav,30000,nan,5000"]
    [generation] = read_timeline(tmp_path / "timeline.csv")
    assert generation.scans == 35_000
