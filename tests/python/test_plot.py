"""`python3 -m aoquad plot`: the picture of a capture."""

import subprocess
import sys

import numpy as np
import pytest
from matplotlib.image import imread

from aoquad.timeline import generations_in, read_timeline
from aoquad.wavfile import read_wav, write_wav
from conftest import png_size

TIMELINE = ("task,start,end,scans,status,channels\n"
            "1,0.100000,0.600000,500,0,4\n"
            "1,0.650000,1.150000,500,0,4\n"
            "1,1.350000,1.850000,500,0,4\n")
# As simulators before the channel count wrote it.
FIVE_COLUMN_TIMELINE = ("task,start,end,scans,status\n"
                        "1,0.100000,0.600000,500,0\n"
                        "1,0.650000,1.150000,500,0\n"
                        "1,1.350000,1.850000,500,0\n")


def plot(*args):
    return subprocess.run([sys.executable, "-m", "aoquad", "plot", *map(str, args)],
                          capture_output=True, text=True)


@pytest.mark.parametrize("timeline", [None, TIMELINE, FIVE_COLUMN_TIMELINE])
def test_renders_a_picture_of_every_output(tmp_path, capture_file, timeline):
    picture = tmp_path / "capture.png"
    args = [capture_file, "-o", picture]
    with_timeline = timeline is not None
    if with_timeline:
        (tmp_path / "timeline.csv").write_text(timeline)
        args += ["--timeline", tmp_path / "timeline.csv"]
    run = plot(*args)
    assert run.returncode == 0, run.stderr
    assert png_size(picture) == (1200, 900)
    pixels = imread(picture)[:, :, :3]
    # Not blank: each output's colour (matplotlib's first four) is drawn.
    for colour in ("#1f77b4", "#ff7f0e", "#2ca02c", "#d62728"):
        rgb = np.array([int(colour[i:i + 2], 16) / 255 for i in (1, 3, 5)])
        assert (np.abs(pixels - rgb).max(axis=2) < 0.2).sum() > 500, colour
    # The dead time's shading is there only with a timeline.
    shaded = (np.abs(pixels - pixels[:, :, :1]).max(axis=2) < 0.01) & \
             (pixels[:, :, 0] > 0.7) & (pixels[:, :, 0] < 0.85)
    assert (shaded.sum() > 1000) == with_timeline


def test_long_capture_is_drawn_from_its_envelope(tmp_path):
    rate = 100_000
    signal = np.zeros((2_000_000, 4))
    signal[1_000_000, 2] = 9.0  # one sample in two million must still show
    write_wav(tmp_path / "long.wav", signal, rate)
    from aoquad.plot import render

    render(tmp_path / "long.wav", tmp_path / "long.png")
    pixels = imread(tmp_path / "long.png")[:, :, :3]
    green = np.abs(pixels - np.array([0x2c, 0xa0, 0x2c]) / 255).max(axis=2) < 0.02
    rows = np.nonzero(green.any(axis=1))[0]
    assert rows.max() - rows.min() > 100  # a spike from 0 V up to 9 V, not a flat line


def test_a_timeline_tells_each_generations_channels_and_four_without_the_column(tmp_path):
    (tmp_path / "six.csv").write_text("task,start,end,scans,status,channels\n"
                                      "1,0.0,1.0,10,0,20\n2,1.5,2.5,20,-200290,1\n")
    (tmp_path / "five.csv").write_text(FIVE_COLUMN_TIMELINE)
    assert [(g.task, g.scans, g.status, g.channels) for g in read_timeline(tmp_path / "six.csv")] == [
        (1, 10, 0, 20), (2, 20, -200290, 1)]
    assert [g.channels for g in read_timeline(tmp_path / "five.csv")] == [4, 4, 4]


def test_timeline_rows_of_a_numbered_capture_follow_the_earlier_files(tmp_path):
    write_wav(tmp_path / "cap.wav", np.zeros((30, 4)), 10)
    write_wav(tmp_path / "cap-2.wav", np.zeros((25, 4)), 20)
    (tmp_path / "t.csv").write_text("task,start,end,scans,status\n"
                                    "1,0.0,1.0,10,0\n2,1.5,2.5,20,0\n"
                                    "3,3.0,3.5,10,0\n4,4.0,4.5,15,-200290\n")
    rows = read_timeline(tmp_path / "t.csv")
    assert [g.task for g in generations_in(rows, str(tmp_path / "cap.wav"), 30)] == [1, 2]
    later = generations_in(rows, str(tmp_path / "cap-2.wav"), 25)
    assert [(g.task, g.status) for g in later] == [(3, 0), (4, -200290)]


@pytest.mark.parametrize("timeline, message", [
    ("task,start,end,scans,status\n1,0.0,1.0,1000,0\n", "does not match"),
    ("task,start,end,scans,status\n1,0.0,oops,1500,0\n", ":2: not a timeline row"),
    ("task,start,end,scans,status,channels\n1,0.0,1.0,1500,0\n", ":2: not a timeline row"),
    ("task,start,end,scans,status\n1,0.0,1.0,1500,0,4\n", ":2: not a timeline row"),
    ("when,what\n", "not a timeline"),
])
def test_a_timeline_that_does_not_fit_is_refused(tmp_path, capture_file, timeline, message):
    (tmp_path / "t.csv").write_text(timeline)
    run = plot(capture_file, "-o", tmp_path / "p.png", "--timeline", tmp_path / "t.csv")
    assert run.returncode == 1
    assert message in run.stderr and run.stderr.startswith("aoquad plot: ")
    assert not (tmp_path / "p.png").exists()


def test_errors_and_usage(tmp_path):
    (tmp_path / "text.wav").write_text("no sound here")
    run = plot(tmp_path / "text.wav", "-o", tmp_path / "p.png")
    assert (run.returncode, run.stderr) == (1, f"aoquad plot: {tmp_path / 'text.wav'}: not a WAV file\n")
    run = plot(tmp_path / "missing.wav", "-o", tmp_path / "p.png")
    assert run.returncode == 1 and "No such file" in run.stderr
    assert plot(tmp_path / "text.wav").returncode == 2  # no -o


def test_a_capture_cut_short_keeps_its_whole_frames(tmp_path, four_channels):
    rate, signal = four_channels
    write_wav(tmp_path / "cut.wav", signal.T, rate)
    with open(tmp_path / "cut.wav", "r+b") as f:
        f.truncate(f.seek(0, 2) - 20)  # a writer that died mid-frame
    wav = read_wav(tmp_path / "cut.wav")
    assert wav.frames == signal.shape[1] - 1
    assert np.array_equal(wav.samples, signal.T[:-1])


@pytest.mark.parametrize("name, magic", [
    ("p.png", b"\x89PNG"), ("p.jpg", b"\xff\xd8\xff"), ("p.JPEG", b"\xff\xd8\xff"),
    ("p.svg", b"<?xml"), ("p.pdf", b"%PDF"),
])
def test_the_extension_names_the_format(tmp_path, capture_file, name, magic):
    run = plot(capture_file, "-o", tmp_path / name)
    assert (run.returncode, run.stdout, run.stderr) == (0, f"wrote {tmp_path / name}\n", "")
    assert (tmp_path / name).read_bytes().startswith(magic)


@pytest.mark.parametrize("name", ["p.xyz", "p", "p.wav"])
def test_an_extension_matplotlib_cannot_write_is_refused(tmp_path, capture_file, name):
    run = plot(capture_file, "-o", tmp_path / name)
    assert run.returncode == 1 and run.stdout == ""
    assert run.stderr.startswith(f"aoquad plot: {tmp_path / name}: matplotlib cannot write")
    assert ".png" in run.stderr and ".svg" in run.stderr
    assert not (tmp_path / name).exists()


def test_an_empty_capture_is_drawn_and_titled_as_empty(tmp_path):
    from aoquad.plot import _title

    write_wav(tmp_path / "empty.wav", np.zeros((0, 4)), 1)  # as the chassis starts one
    run = plot(tmp_path / "empty.wav", "-o", tmp_path / "empty.png")
    assert run.returncode == 0, run.stderr
    assert png_size(tmp_path / "empty.png") == (1200, 900)
    assert _title(read_wav(tmp_path / "empty.wav"), None, []) == "empty.wav: no scans captured"


@pytest.mark.parametrize("statuses, says", [
    ((0,), "1 generation, no dead time"),
    ((-200290,), "1 ran dry (status -200290: a stream's end, or an underflow)"),
    ((-200018,), "1 failed (status -200018)"),
])
def test_the_title_tells_a_stream_run_dry_from_a_failure(tmp_path, statuses, says):
    from aoquad.plot import _title
    from aoquad.timeline import Generation

    write_wav(tmp_path / "c.wav", np.zeros((1000, 4)), 1000)
    generations = [Generation(1, 0.0, 1.0, 1000, status) for status in statuses]
    title = _title(read_wav(tmp_path / "c.wav"), generations, [])
    assert says in title
    assert ("failed" in title) == any(s < 0 and s != -200290 for s in statuses)
