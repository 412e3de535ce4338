"""`aoquad-run play FILE` on the simulated chassis, as a user runs it."""

import errno
import os
import pty
import signal
import socket
import struct
import subprocess
import threading
import time
from pathlib import Path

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

    def run(*args, scale="0", fail=None, **kwargs):
        env["DAQMXSIM_TIME_SCALE"] = scale
        env.pop("DAQMXSIM_FAIL", None)
        if fail is not None:
            env["DAQMXSIM_FAIL"] = fail
        kwargs.setdefault("stdout", subprocess.PIPE)
        kwargs.setdefault("stderr", subprocess.PIPE)
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        return subprocess.Popen([program, "play", *map(str, args)], env=env, text=True,
                                **kwargs)

    return run


def pipe_of(data, keep_open=False):
    """The reading end of a pipe that a thread fills with `data`, then closes
    (or leaves open and silent, for as long as the test runs)."""
    reader, writer = os.pipe()

    def send():
        try:
            view = memoryview(data)
            while view:
                view = view[os.write(writer, view):]
        except BrokenPipeError:  # the player stopped reading
            pass
        if not keep_open:
            os.close(writer)

    threading.Thread(target=send, daemon=True).start()
    return reader


def play_from(run_play, path, *options, via="file", **kwargs):
    """Plays the WAV at `path` as a named file or through a pipe on stdin."""
    if via == "file":
        return run_play(*options, path, **kwargs)
    reader = pipe_of(Path(path).read_bytes())
    try:
        return run_play(*options, "-", stdin=reader, **kwargs)
    finally:
        os.close(reader)


def wav_bytes(samples, rate, data_length=None, extensible=False):
    """A WAV of float32 samples whose data chunk declares `data_length`
    bytes (default: the true length); `extensible` writes the header sox
    writes on a pipe: WAVE_FORMAT_EXTENSIBLE with a fact chunk."""
    samples = np.asarray(samples, "<f4")
    frames, channels = samples.shape
    data = samples.tobytes()
    length = len(data) if data_length is None else data_length
    if extensible:
        fmt = struct.pack("<HHIIHHHHI", 0xFFFE, channels, rate, rate * channels * 4,
                          channels * 4, 32, 22, 32, 0)
        fmt += struct.pack("<H", 3) + b"\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71"
        chunks = b"fmt " + struct.pack("<I", len(fmt)) + fmt
        chunks += b"fact" + struct.pack("<II", 4, min(length // (channels * 4), 0xFFFFFFFF))
    else:
        fmt = struct.pack("<HHIIHHH", 3, channels, rate, rate * channels * 4, channels * 4, 32, 0)
        chunks = b"fmt " + struct.pack("<I", len(fmt)) + fmt
    riff = min(4 + len(chunks) + 8 + length, 0xFFFFFFFF)
    return (b"RIFF" + struct.pack("<I", riff) + b"WAVE" + chunks + b"data" +
            struct.pack("<I", length) + data)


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


def captured(tmp_path):
    return read_wav(tmp_path / "capture.wav").samples


def read_timeline_if_any(tmp_path):
    path = tmp_path / "timeline.csv"
    return read_timeline(path) if path.exists() else []


def one_generation(tmp_path):
    [generation] = read_timeline(tmp_path / "timeline.csv")
    return generation


@pytest.mark.parametrize("via", ["file", "pipe"])
@pytest.mark.parametrize("frames, channels, dtype, options, rate", [
    (1234, 4, np.float64, [], 8000),
    (1234, 2, np.int16, ["--rate", "1000"], 1000),
    (1234, 1, np.float32, ["--volts=-1,1", "--block", "100"], 8000),
    (1234, 3, np.int32, ["--device", "cDAQ1"], 8000),
    (1234, 4, np.float32, ["--block", "1"], 8000),
    # Many blocks, and many times the driver's buffer.
    (100_003, 4, np.int16, ["--block", "997"], 8000),
])
def test_a_sound_file_plays_and_the_capture_holds_it(tmp_path, run_play, frames, channels,
                                                     dtype, options, rate, via):
    expected = sound(tmp_path / "in.wav", frames, channels, dtype)
    code, out, err = finish(play_from(run_play, tmp_path / "in.wav", *options, via=via))
    assert (code, out, err) == (0, "", "")
    capture = read_wav(tmp_path / "capture.wav")
    assert capture.rate == rate
    assert np.array_equal(capture.samples, expected)
    assert one_generation(tmp_path).scans == frames


@pytest.mark.parametrize("scale", ["0", "1"])
def test_a_pipe_from_sox_plays_for_as_long_as_sox_writes(tmp_path, run_play, scale):
    # sox cannot seek back on a pipe: its header's lengths say nothing.
    make = ["sox", "-n", "-r", "10000", "-c", "4", "-b", "32", "-e", "floating-point"]
    tone = ["synth", "1.5", "sine", "50", "sine", "70", "square", "5", "sine", "1"]
    subprocess.run([*make, tmp_path / "tone.wav", *tone], check=True)
    sox = subprocess.Popen([*make, "-t", "wav", "-", *tone], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL)
    code, out, err = finish(run_play("-", stdin=sox.stdout, scale=scale))
    sox.stdout.close()
    assert sox.wait() == 0
    assert (code, err) == (0, "")
    assert np.array_equal(captured(tmp_path), read_wav(tmp_path / "tone.wav").samples)


def test_a_pipe_that_falls_silent_ends_the_playback_once_it_ran_dry(tmp_path, run_play):
    samples = np.random.default_rng(7).uniform(-1, 1, (8000, 4)).astype(np.float32)  # 0.8 s
    reader = pipe_of(wav_bytes(samples, 10_000, data_length=0), keep_open=True)
    code, out, err = finish(run_play("-", stdin=reader, scale="1"))
    os.close(reader)
    assert code == 1 and err.count("\n") == 1, err
    assert "the input did not keep up with the playback" in err and "-200290" in err
    assert np.array_equal(captured(tmp_path), samples)  # nothing written was lost


@pytest.mark.parametrize("via", ["file", "pipe"])
@pytest.mark.parametrize("length, extensible", [
    (0, False), (0xFFFFFFFF, False), (0x7FFFF000, True), (0x7FFFF000 + 0x200, False),
])
def test_an_unknown_length_means_until_the_end_of_the_stream(tmp_path, run_play, via, length,
                                                             extensible):
    samples = np.random.default_rng(3).uniform(-1, 1, (3001, 4)).astype(np.float32)
    (tmp_path / "in.wav").write_bytes(wav_bytes(samples, 8000, length, extensible))
    code, out, err = finish(play_from(run_play, tmp_path / "in.wav", via=via))
    assert (code, err) == (0, "")
    assert np.array_equal(captured(tmp_path), samples)


@pytest.mark.parametrize("extension", ["aiff", "flac"])
def test_a_truncated_file_of_another_format_plays_what_it_has_then_says_so(tmp_path, run_play,
                                                                         extension):
    expected = sound(tmp_path / "in.wav", 40_000, 2, np.int16)
    whole = tmp_path / f"whole.{extension}"
    subprocess.run(["sox", tmp_path / "in.wav", whole], check=True)
    cut = tmp_path / f"cut.{extension}"
    cut.write_bytes(whole.read_bytes()[:whole.stat().st_size // 2])
    code, out, err = finish(run_play(cut))
    capture = captured(tmp_path)
    assert code == 1 and f"truncated: it ends after {len(capture)} of the 40000 scans" in err, err
    assert 0 < len(capture) < 40_000 and np.array_equal(capture, expected[:len(capture)])


@pytest.mark.parametrize("options, passes", [([], 1), (["--repeat", "2"], 2)])
def test_a_flac_of_unknown_length_plays_to_its_end(tmp_path, run_play, options, passes):
    expected = sound(tmp_path / "in.wav", 5000, 2, np.int16)
    subprocess.run(["sox", tmp_path / "in.wav", tmp_path / "in.flac"], check=True)
    flac = bytearray((tmp_path / "in.flac").read_bytes())
    # The stream info block (after "fLaC" and the block's 4-byte header) holds
    # the total of scans in 36 bits: the low 4 of its byte 13, then bytes 14
    # to 17. A total of 0 is unknown.
    total = 4 + 4 + 13
    flac[total] &= 0xF0
    flac[total + 1:total + 5] = bytes(4)
    (tmp_path / "unknown.flac").write_bytes(flac)
    code, out, err = finish(run_play(*options, tmp_path / "unknown.flac"))
    assert (code, err) == (0, "")
    assert np.array_equal(captured(tmp_path), np.tile(expected, (passes, 1)))


def test_a_flac_damaged_in_its_middle_plays_what_came_before_then_says_so(tmp_path, run_play):
    """The check of the whole file meets the damage; the playback goes up
    to it, then says where the decoder stopped."""
    expected = sound(tmp_path / "in.wav", 100_000, 4, np.int16, rate=10_000)
    subprocess.run(["sox", tmp_path / "in.wav", tmp_path / "in.flac"], check=True)
    flac = bytearray((tmp_path / "in.flac").read_bytes())
    middle = len(flac) // 2
    flac[middle:middle + 2000] = bytes(2000)
    (tmp_path / "damaged.flac").write_bytes(flac)
    code, out, err = finish(run_play(tmp_path / "damaged.flac"))
    capture = captured(tmp_path)
    assert code == 1 and err.count("\n") == 1, err
    assert f"truncated: it ends after {len(capture)} of the 100000 scans" in err
    assert 20_000 < len(capture) < 100_000 and np.array_equal(capture, expected[:len(capture)])
    assert one_generation(tmp_path).scans == len(capture)


def wav_with_chunks(data_length, samples=b"", after=b""):
    """A 16-bit four-channel WAV whose data chunk declares `data_length`
    bytes and holds `samples`, followed by the bytes `after`."""
    fmt = struct.pack("<HHIIHH", 1, 4, 8000, 8000 * 8, 8, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"data" + struct.pack("<I", data_length) + samples + after
    return b"RIFF" + struct.pack("<I", len(body)) + body


LIST_CHUNK = b"LIST" + struct.pack("<I", 26) + b"INFOISFT" + struct.pack("<I", 14) + b"Lavf58.76.100\x00"


@pytest.mark.parametrize("length", [0, 0x7FFFF000])
def test_an_empty_data_chunk_followed_by_metadata_plays_nothing(tmp_path, run_play, length):
    """A recorder that recorded nothing: the data chunk's length is 0 (or
    the placeholder 0x7FFFF000), and a LIST chunk follows it. The length is
    unknown only where the data runs to the end of the file."""
    (tmp_path / "empty.wav").write_bytes(wav_with_chunks(length, after=LIST_CHUNK))
    code, out, err = finish(run_play(tmp_path / "empty.wav"))
    assert code == 1 and "holds 0 scans; a playback needs at least 2 scans" in err, err
    assert not read_timeline_if_any(tmp_path)


def test_samples_that_run_to_the_end_of_a_file_of_unknown_length_play(tmp_path, run_play):
    counts = np.random.default_rng(8).integers(-30000, 30000, (500, 4), dtype=np.int16)
    (tmp_path / "in.wav").write_bytes(wav_with_chunks(0, samples=counts.astype("<i2").tobytes()))
    code, out, err = finish(run_play(tmp_path / "in.wav"))
    assert (code, err) == (0, "")
    assert np.array_equal(captured(tmp_path), counts / 32768.0)


def test_a_wav_with_two_format_chunks_is_refused(tmp_path, run_play):
    fmt = struct.pack("<HHIIHH", 1, 4, 8000, 8000 * 8, 8, 16)
    second = b"fmt " + struct.pack("<I", len(fmt)) + struct.pack("<HHIIHH", 3, 4, 8000, 8000 * 16,
                                                                16, 32)
    wav = wav_with_chunks(80, samples=bytes(80))
    at = wav.index(b"data")
    (tmp_path / "two.wav").write_bytes(wav[:at] + second + wav[at:])
    code, out, err = finish(run_play(tmp_path / "two.wav"))
    assert code == 1 and err == f"aoquad-run: {tmp_path / 'two.wav'}: it has two format chunks\n"
    assert not read_timeline_if_any(tmp_path)


def test_an_aiff_of_rate_0_is_refused_as_a_wav_of_rate_0_is(tmp_path, run_play):
    sound(tmp_path / "in.wav", 800, 4, np.int16)
    subprocess.run(["sox", tmp_path / "in.wav", tmp_path / "in.aiff"], check=True)
    aiff = bytearray((tmp_path / "in.aiff").read_bytes())
    rate = aiff.index(b"COMM") + 8 + 2 + 4 + 2  # after channels, scans and sample size
    aiff[rate:rate + 10] = bytes(10)
    (tmp_path / "zero.aiff").write_bytes(aiff)
    wav = bytearray((tmp_path / "in.wav").read_bytes())
    wav[24:28] = bytes(4)
    (tmp_path / "zero.wav").write_bytes(wav)
    for name in ("zero.wav", "zero.aiff"):
        code, out, err = finish(run_play(tmp_path / name))
        assert code == 1 and "setting the sample clock to 0 scans/s" in err and "-200077" in err, err
        assert not read_timeline_if_any(tmp_path)
    code, out, err = finish(run_play("--rate", "8000", tmp_path / "zero.aiff"))
    assert (code, err) == (0, "")


def test_a_gain_too_small_for_a_normal_double_is_a_number(tmp_path, run_play):
    write_wav(tmp_path / "ok.wav", np.full((10, 4), 0.5), 1000)
    code, out, err = finish(run_play("--gain", "1e-320", tmp_path / "ok.wav"))
    assert (code, err) == (0, "")
    assert np.array_equal(captured(tmp_path), np.full((10, 4), 0.5 * 1e-320))


@pytest.mark.parametrize("via", ["file", "pipe"])
def test_a_truncated_file_plays_what_it_has_then_says_so(tmp_path, run_play, via):
    samples = np.random.default_rng(4).uniform(-1, 1, (1000, 4)).astype(np.float32)
    whole = wav_bytes(samples, 8000)
    (tmp_path / "in.wav").write_bytes(whole[:len(whole) - 400 * 16 - 5])  # 599 scans and a bit
    code, out, err = finish(play_from(run_play, tmp_path / "in.wav", via=via))
    assert code == 1 and "truncated" in err and "599 of the 1000 scans" in err, err
    assert err.count("\n") == 1
    assert np.array_equal(captured(tmp_path), samples[:599])


@pytest.mark.parametrize("name, sox_options", [
    ("in.flac", []), ("in.aiff", []), ("in24.wav", ["-b", "24"]),
    ("extensible.wav", ["-b", "32", "-e", "signed-integer"]),
])
def test_other_sound_formats_play_as_their_wav_does(tmp_path, run_play, name, sox_options):
    expected = sound(tmp_path / "in.wav", 800, 4, np.int16)
    converted = tmp_path / name
    subprocess.run(["sox", tmp_path / "in.wav", *sox_options, converted], check=True)
    code, out, err = finish(run_play(converted))
    assert (code, err) == (0, "")
    assert np.array_equal(captured(tmp_path), expected)


def test_an_8_bit_file_plays_from_minus_1_to_1_volt(tmp_path, run_play):
    sound(tmp_path / "in.wav", 800, 2, np.int16)
    subprocess.run(["sox", "-D", tmp_path / "in.wav", "-b", "8", tmp_path / "in8.wav"], check=True)
    code, out, err = finish(run_play(tmp_path / "in8.wav"))
    assert (code, err) == (0, "")
    wav = read_wav(tmp_path / "in8.wav")
    unsigned = wav.counts.astype(np.float64)
    assert np.array_equal(captured(tmp_path)[:, :2], (unsigned - 128) / 128)
    assert np.array_equal(captured(tmp_path)[:, :2], np.asarray(wav.samples))  # read as aoquad-run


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
        (["--loop", tmp_path / "empty.wav"], "at least 2 scans"),
        (["--volts", "-1,1", tmp_path / "loud.wav"], "scan 0 (at 0 s) on ao0 is 2 V"),
        (["--gain", "6", tmp_path / "loud.wav"], "on ao0 is 12 V"),
        (["--loop", "--volts=-1,1.5", tmp_path / "loud.wav"], "outside the outputs' range -1 to 1.5 V"),
        (["--rate", "1e7", tmp_path / "ok.wav"], "aoquad_outputs_stream"),
        (["--repeat", "2", "--rate", "1e7", tmp_path / "ok.wav"], "aoquad_outputs_loop"),
        # A rate of 0 is the user's, not "the file's rate".
        (["--rate", "0", tmp_path / "ok.wav"], "-200077"),
    ]
    for args, reason in cases:
        (tmp_path / "timeline.csv").unlink(missing_ok=True)
        code, out, err = finish(run_play(*args))
        assert code == 1, (args, err)
        assert err.startswith("aoquad-run: ") and err.count("\n") == 1 and reason in err, err
        assert out == ""
        if "loud.wav" in err:  # a value out of range in a file: nothing was played
            assert "nothing was played" in err
            assert not read_timeline_if_any(tmp_path)


@pytest.mark.parametrize("via", ["file", "pipe"])
@pytest.mark.parametrize("rate", [0x80000000, 0xFFFFFFFF])
def test_a_wav_rate_beyond_what_a_rate_holds_is_refused(tmp_path, run_play, via, rate):
    header = bytearray(wav_bytes(np.zeros((100, 4)), 8000))
    header[24:28] = struct.pack("<I", rate)
    (tmp_path / "fast.wav").write_bytes(header)
    code, out, err = finish(play_from(run_play, tmp_path / "fast.wav", via=via))
    assert code == 1 and err.count("\n") == 1, err
    assert f"its format chunk names a rate of {rate}" in err
    assert not read_timeline_if_any(tmp_path)


def test_a_read_error_in_the_format_chunk_is_said_as_it_is(tmp_path, run_play):
    # A TCP peer that resets the connection after part of the format chunk:
    # the bytes sent come first, then the read fails with ECONNRESET.
    with socket.create_server(("127.0.0.1", 0)) as server:
        with socket.create_connection(server.getsockname()) as player_end:
            sender, _ = server.accept()
            sender.sendall(b"RIFF" + struct.pack("<I", 1000) + b"WAVE" + b"fmt " +
                           struct.pack("<IHH", 16, 3, 4))
            sender.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            sender.close()
            code, out, err = finish(run_play("-", stdin=player_end))
    assert code == 1 and err.count("\n") == 1, err
    assert f"standard input: {os.strerror(errno.ECONNRESET)}" in err, err


@pytest.mark.parametrize("rule, options, frames", [
    ("DAQmxSelfTestDevice=200015", [], 5000),  # at the open
    ("DAQmxSelfTestDevice=200015", ["--repeat", "2"], 5000),
    ("DAQmxStartTask=200015", [], 100),  # a short file starts in the stream's end
])
def test_a_driver_warning_is_said_and_the_playback_succeeds(tmp_path, run_play, rule, options,
                                                           frames):
    expected = sound(tmp_path / "in.wav", frames, 2, np.int16)
    code, out, err = finish(run_play(*options, tmp_path / "in.wav", fail=rule))
    assert code == 0 and err.count("\n") == 1, err
    function = rule.split("=")[0]
    assert err.startswith("aoquad-run: warning: ") and function in err and "200015" in err, err
    assert np.array_equal(captured(tmp_path), np.tile(expected, (2 if options else 1, 1)))


# Blocks of 3 scans: each read decoded scan by scan, not four at a time.
@pytest.mark.parametrize("options, value, said", [
    ([], 1.5, "1.5 V"), (["--block", "3"], 1.5, "1.5 V"), ([], np.nan, "nan V")])
def test_a_value_out_of_range_in_a_pipe_ends_the_playback_before_its_scan(tmp_path, run_play,
                                                                          options, value, said):
    samples = np.random.default_rng(5).uniform(-0.9, 0.9, (5000, 4)).astype(np.float32)
    samples[3210, 2] = value
    reader = pipe_of(wav_bytes(samples, 8000))
    code, out, err = finish(run_play(*options, "--volts=-1,1", "-", stdin=reader))
    os.close(reader)
    assert code == 1 and err.count("\n") == 1, err
    assert f"standard input: scan 3210 (at 0.40125 s) on ao2 is {said}" in err
    assert np.array_equal(captured(tmp_path), samples[:3210])


def test_gain_multiplies_before_the_range_check(tmp_path, run_play):
    expected = sound(tmp_path / "in.wav", 900, 2, np.int16)
    code, out, err = finish(run_play("--gain", "7.5", tmp_path / "in.wav"))
    assert (code, err) == (0, "")
    assert np.array_equal(captured(tmp_path), expected * 7.5)  # an integer file beyond 1 V
    code, out, err = finish(run_play("--gain=12", "--volts=-10,10", tmp_path / "in.wav"))
    assert code == 1 and "on ao0 is 10." in err and "nothing was played" in err, err


def pcm24_wav(path, counts, rate):
    """A 24-bit PCM WAV of (frames, channels) integer counts."""
    frames, channels = counts.shape
    little = counts.astype("<i4").reshape(-1, 1).view(np.uint8)[:, :3]
    fmt = struct.pack("<HHIIHHH", 1, channels, rate, rate * channels * 3, channels * 3, 24, 0)
    data = little.tobytes()
    Path(path).write_bytes(b"RIFF" + struct.pack("<I", 4 + 24 + 8 + len(data)) + b"WAVE" +
                           b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" +
                           struct.pack("<I", len(data)) + data)


# Files of several of the check's blocks, each value in range but one (or
# two: the earlier is named), as far as the last scan.
@pytest.mark.parametrize("dtype, bad, options, files, said", [
    (np.float32, {300_000: (3, 1.5)}, ["--volts=-1,1"], 1,
     "scan 300000 (at 37.5 s) on ao3 is 1.5 V"),
    (np.float32, {150_000: (1, np.nan)}, [], 1, "scan 150000 (at 18.75 s) on ao1 is nan V"),
    (np.float32, {250_000: (0, 3.0), 70_000: (2, -3.0)}, ["--volts=-1,1"], 1,
     "scan 70000 (at 8.75 s) on ao2 is -3 V"),
    (np.float64, {300_000: (0, -20.0)}, [], 1, "scan 300000 (at 37.5 s) on ao0 is -20 V"),
    (np.int16, {300_000: (2, 0.75)}, ["--volts=-0.5,0.5"], 1,
     "scan 300000 (at 37.5 s) on ao2 is 0.75 V"),
    ("int24", {300_000: (1, 0.625)}, ["--gain=-2", "--volts=-1,1"], 1,
     "scan 300000 (at 37.5 s) on ao1 is -1.25 V"),
    (np.float32, {300_000: (3, 1.5)}, ["--volts=-1,1"], 2,
     "scan 300000 (at 37.5 s) on ao3 is 1.5 V"),
])
def test_a_value_out_of_range_anywhere_in_a_file_plays_nothing(tmp_path, run_play, dtype, bad,
                                                               options, files, said):
    volts = np.random.default_rng(9).uniform(-0.4, 0.4, (300_001, 4))
    for scan, (channel, value) in bad.items():
        volts[scan, channel] = value
    if dtype == "int24":
        pcm24_wav(tmp_path / "in.wav", np.round(volts * 2 ** 23).astype(np.int32), 8000)
    elif np.dtype(dtype).kind == "i":
        write_wav(tmp_path / "in.wav", np.round(volts * 2 ** 15).astype(dtype), 8000)
    else:
        write_wav(tmp_path / "in.wav", volts.astype(dtype), 8000)
    paths = [tmp_path / "in.wav"]
    if files == 2:  # a schedule of two files: the first one is in range
        write_wav(tmp_path / "first.wav", np.zeros((1000, 4), np.float32), 8000)
        paths.insert(0, tmp_path / "first.wav")
    code, out, err = finish(run_play(*options, *paths))
    assert code == 1 and err.count("\n") == 1, err
    assert f"in.wav: {said}, outside the outputs' range" in err and "nothing was played" in err, err
    assert not read_timeline_if_any(tmp_path)


@pytest.mark.parametrize("via", ["file", "pipe"])
def test_repeat_plays_the_file_n_times_as_one_generation(tmp_path, run_play, via):
    expected = sound(tmp_path / "in.wav", 777, 3, np.float32)
    code, out, err = finish(play_from(run_play, tmp_path / "in.wav", "--repeat", "3", via=via))
    assert (code, err) == (0, "")
    assert np.array_equal(captured(tmp_path), np.tile(expected, (3, 1)))
    generation = one_generation(tmp_path)
    assert (generation.scans, generation.status) == (3 * 777, 0)


@pytest.mark.parametrize("via", ["file", "pipe"])
def test_loop_refuses_a_file_longer_than_it_holds(tmp_path, run_play, via):
    write_wav(tmp_path / "long.wav", np.zeros((4_194_305, 1), np.int16), 100_000)
    code, out, err = finish(play_from(run_play, tmp_path / "long.wav", "--loop", via=via))
    assert code == 1 and "4194304 scans (128 MiB)" in err and err.count("\n") == 1, err
    assert not read_timeline_if_any(tmp_path)


@pytest.mark.parametrize("args", [
    [], ["--loop", "a.wav", "b.wav"], ["--rate", "fast", "a.wav"], ["--rate"], ["--volts", "1", "a.wav"],
    ["--block", "-3", "a.wav"], ["--block", "1.5", "a.wav"], ["--loud", "a.wav"],
    ["--repeat", "0", "a.wav"], ["--repeat", "2.5", "a.wav"], ["--gain", "loud", "a.wav"],
    ["--gain", "nan", "a.wav"], ["--gain", "1e999", "a.wav"], ["--loop", "--repeat", "2", "a.wav"],
])
def test_a_malformed_command_line_is_usage(run_play, args):
    code, out, err = finish(run_play(*args))
    assert code == 2 and "usage: aoquad-run play" in err


@pytest.mark.parametrize("args, said", [
    (["--volts", "1,-1", "a.wav"], "--volts takes MIN below MAX; this range is reversed or empty: "
                                   "'1,-1'"),
    (["--volts=2,2", "a.wav"], "--volts takes MIN below MAX; this range is reversed or empty: "
                               "'2,2'"),
    (["--loop", "--loop", "a.wav"], "an option given twice: '--loop'"),
    (["--rate", "1000", "--rate=2000", "a.wav"], "an option given twice: '--rate=2000'"),
])
def test_a_malformed_command_line_says_what_is_wrong_first(run_play, args, said):
    code, out, err = finish(run_play(*args))
    assert code == 2 and err.startswith(f"aoquad-run play: {said}\nusage: aoquad-run play"), err


STOPS = [(signal.SIGINT, 130, "interrupted"), (signal.SIGTERM, 143, "terminated")]


@pytest.mark.parametrize("stop, status, said", STOPS)
def test_a_stop_signal_ends_the_playback_cleanly(tmp_path, run_play, stop, status, said):
    expected = sound(tmp_path / "long.wav", 100_000, 4, np.float32, rate=10_000)  # 10 s
    process = run_play(tmp_path / "long.wav", scale="1")
    time.sleep(1.0)
    process.send_signal(stop)
    sent = time.monotonic()
    code, out, err = finish(process)
    assert time.monotonic() - sent < 5.0  # not the rest of the file, nor a wait without end
    assert code == status and said in err
    generation = one_generation(tmp_path)
    assert 0 < generation.scans < 100_000  # stopped early
    assert np.array_equal(captured(tmp_path), expected[:generation.scans])


def test_ctrl_c_stops_a_loop_that_went_round_and_round(tmp_path, run_play):
    expected = sound(tmp_path / "wave.wav", 1000, 4, np.float32, rate=10_000)  # 0.1 s a pass
    process = run_play("--loop", tmp_path / "wave.wav", scale="1")
    time.sleep(1.0)
    process.send_signal(signal.SIGINT)
    code, out, err = finish(process)
    assert code == 130 and "interrupted" in err
    capture = captured(tmp_path)
    assert len(capture) > 3 * 1000
    assert np.array_equal(capture, expected[np.arange(len(capture)) % 1000])
    assert one_generation(tmp_path).scans == len(capture)


@pytest.mark.parametrize("stop, status, said", STOPS)
def test_a_stop_signal_ends_the_wait_on_a_silent_pipe(tmp_path, run_play, stop, status, said):
    samples = np.random.default_rng(6).uniform(-1, 1, (20_000, 4)).astype(np.float32)
    reader = pipe_of(wav_bytes(samples, 8000, data_length=0), keep_open=True)
    process = run_play("-", stdin=reader)
    os.close(reader)
    time.sleep(1.5)  # it has read all that came and waits for more
    assert process.poll() is None
    process.send_signal(stop)
    sent = time.monotonic()
    code, out, err = finish(process)
    assert time.monotonic() - sent < 5.0  # not the rest of the file, nor a wait without end
    assert code == status and said in err, err
    generation = one_generation(tmp_path)
    assert generation.scans > 0
    assert np.array_equal(captured(tmp_path), samples[:generation.scans])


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


# The shell player page's examples (examples/sh holds the README's too).
EXAMPLES = [Path(__file__).resolve().parents[2] / "examples" / "sh" / name
            for name in ("play_file.sh", "play_pipe.sh", "repeat_gain.sh", "loop.sh")]


def run_shell_example(tmp_path, example):
    """Runs a shell example in tmp_path as a user does, with aoquad-run on
    the PATH, capturing into tmp_path at time scale 0."""
    program = Path(built("AOQUAD_RUN"))
    env = {k: v for k, v in os.environ.items() if not k.startswith("DAQMXSIM_")}
    env.update(PATH=f"{program.parent}{os.pathsep}{env.get('PATH', '')}",
               DAQMXSIM_TIME_SCALE="0", DAQMXSIM_CAPTURE=str(tmp_path / "capture.wav"),
               DAQMXSIM_TIMELINE=str(tmp_path / "timeline.csv"))
    return subprocess.run(["sh", example], cwd=tmp_path, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=120)


@pytest.mark.parametrize("example", EXAMPLES, ids=lambda path: path.name)
def test_the_shell_examples_play(tmp_path, example):
    """The examples of the shell player's page, as a user runs them."""
    run = run_shell_example(tmp_path, example)
    assert run.returncode == 0, run.stderr
    assert len(captured(tmp_path)) > 0
