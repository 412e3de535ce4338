#!/usr/bin/env python3
"""Writes the sound reader fuzzer's seeds (seeds/sound_file/): small WAVs
of each encoding and header the reader meets, and one AIFF. Run it again
after changing a seed here; the files it writes are committed."""

import math
import struct
from pathlib import Path

SUBFORMAT_TAIL = b"\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71"


def chunk(name, body):
    """A chunk with its pad byte when its length is odd."""
    return name + struct.pack("<I", len(body)) + body + (b"\x00" if len(body) % 2 else b"")


def fmt(tag, channels, rate, bytes_per_sample, extensible=False):
    align = channels * bytes_per_sample
    body = struct.pack("<HHIIHH", 0xFFFE if extensible else tag, channels, rate, rate * align,
                       align, bytes_per_sample * 8)
    if extensible:
        body += struct.pack("<HHI", 22, bytes_per_sample * 8, 0)
        body += struct.pack("<H", tag) + SUBFORMAT_TAIL
    return chunk(b"fmt ", body)


def wav(fmt_chunk, samples, data_length=None, before_data=b"", riff_length=None):
    """A RIFF WAVE whose data chunk declares `data_length` (default: its
    true length) and holds `samples`."""
    length = len(samples) if data_length is None else data_length
    body = b"WAVE" + fmt_chunk + before_data + b"data" + struct.pack("<I", length) + samples
    riff = len(body) if riff_length is None else riff_length
    return b"RIFF" + struct.pack("<I", riff) + body


def tone(scans, channels, scale):
    return [[scale * math.sin(2 * math.pi * (s / 16 + c / 4)) for c in range(channels)]
            for s in range(scans)]


def packed(code, frames):
    return b"".join(struct.pack("<" + code * len(f), *f) for f in frames)


def int16(frames):
    return packed("h", [[round(v) for v in f] for f in frames])


def seeds():
    stereo16 = int16(tone(8, 2, 30000))
    yield "int16_stereo", wav(fmt(1, 2, 8000, 2), stereo16)
    # Enough scans to fill more than one of the reader's chunks.
    yield "int16_long", wav(fmt(1, 1, 8000, 2), int16(tone(5000, 1, 20000)))
    yield "uint8_mono", wav(fmt(1, 1, 8000, 1), bytes(range(0, 256, 16)))
    # An odd chunk before the data, with its pad byte.
    yield "float32_odd_chunk", wav(fmt(3, 1, 48000, 4), packed("f", tone(6, 1, 0.9)),
                                   before_data=chunk(b"LIST", b"INFOISFT\x03\x00\x00\x00ab\x00"))
    yield "float64_quad", wav(fmt(3, 4, 1000, 8), packed("d", tone(3, 4, 1.0)))
    # As sox writes on a pipe: extensible, a fact chunk, lengths unknown.
    fact = chunk(b"fact", struct.pack("<I", 0xFFFFFFFF))
    floats = packed("f", tone(6, 2, 0.5))
    for name, length in (("zero", 0), ("all_ones", 0xFFFFFFFF), ("huge", 0x7FFFF000)):
        yield (f"extensible_unknown_{name}",
               wav(fmt(3, 2, 44100, 4, extensible=True), floats, data_length=length,
                   before_data=fact, riff_length=length))
    # Extensible 24-bit, cut short: it declares 100 scans and holds 5.
    frames = [[round(v) for v in f] for f in tone(5, 3, 8000000)]
    int24 = b"".join(struct.pack("<i", v)[:3] for f in frames for v in f)
    yield "int24_extensible_truncated", wav(
        fmt(1, 3, 96000, 3, extensible=True), int24, data_length=100 * 9,
        before_data=chunk(b"fact", struct.pack("<I", 100)))
    # AIFF: read by libsndfile, its declared length by the reader.
    comm = b"COMM" + struct.pack(">IhIh", 18, 1, 4, 16) + b"\x40\x0b\xfa\x00" + bytes(6)
    ssnd = b"SSND" + struct.pack(">III", 8 + 8, 0, 0) + struct.pack(">4h", 1, -1, 2, -2)
    body = b"AIFF" + comm + ssnd
    yield "aiff", b"FORM" + struct.pack(">I", len(body)) + body


def main():
    folder = Path(__file__).resolve().parent / "seeds" / "sound_file"
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in seeds():
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
