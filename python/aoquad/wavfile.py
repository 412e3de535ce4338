"""Memory-mapped reading of WAV files, such as the simulated chassis's
capture: the samples stay on disk and are paged in as they are used, so a
capture of several gigabytes opens at once."""

from __future__ import annotations

import os
import struct
from dataclasses import dataclass

import numpy as np

_PCM = 1
_IEEE_FLOAT = 3
_EXTENSIBLE = 0xFFFE


@dataclass(frozen=True)
class Wav:
    """A WAV file's samples as a read-only (frames, channels) array of
    volts, as aoquad-run plays them: float samples as they are, integer
    ones divided by 2^(bits-1) (8-bit ones, which are unsigned, less 128
    first), so that a 16-bit file holds -1 to +1 V. `counts` is the file's
    own numbers, memory-mapped; the volts of an integer file are computed
    from them as they are read (a slice of `samples` is a float64 array)."""

    path: str
    rate: int
    counts: np.ndarray

    @property
    def samples(self):
        if self.counts.dtype.kind == "f":
            return self.counts
        return _Volts(self.counts)

    @property
    def frames(self) -> int:
        return self.counts.shape[0]

    @property
    def channels(self) -> int:
        return self.counts.shape[1]

    @property
    def volts_per_count(self) -> float:
        """The scale of `counts`: 1 for float samples."""
        return _scale_of(self.counts.dtype)[0]


def _scale_of(dtype: np.dtype):
    """(volts per count, the count of 0 V) of a sample type."""
    if dtype.kind == "f":
        return 1.0, 0
    zero = 2 ** (8 * dtype.itemsize - 1) if dtype.kind == "u" else 0
    return 1.0 / 2 ** (8 * dtype.itemsize - 1), zero


class _Volts:
    """Integer samples read as volts when sliced: (count - zero) * scale,
    exact for every integer size (a power-of-two scale)."""

    def __init__(self, counts: np.ndarray):
        self._counts = counts
        self._scale, self._zero = _scale_of(counts.dtype)
        self.shape = counts.shape
        self.ndim = counts.ndim
        self.dtype = np.dtype(np.float64)

    def __len__(self) -> int:
        return len(self._counts)

    def __getitem__(self, key):
        values = np.asarray(self._counts[key], dtype=np.float64)
        if self._zero:
            values -= self._zero
        return values * self._scale

    def __array__(self, dtype=None):
        values = self[...]
        return values if dtype is None else values.astype(dtype, copy=False)

    def astype(self, dtype) -> np.ndarray:
        return self.__array__(dtype)


def _dtype(tag: int, bits: int, path: str) -> np.dtype:
    kinds = {(_IEEE_FLOAT, 32): "<f4", (_IEEE_FLOAT, 64): "<f8",
             (_PCM, 8): "u1", (_PCM, 16): "<i2", (_PCM, 32): "<i4"}
    if (tag, bits) not in kinds:
        raise ValueError(f"{path}: samples of format {tag} with {bits} bits are not supported "
                         "(float 32/64-bit or integer 8/16/32-bit)")
    return np.dtype(kinds[(tag, bits)])


def read_wav(path: str | os.PathLike) -> Wav:
    """Opens a WAV file, its samples in volts (see Wav); raises ValueError
    when it is not one we can read."""
    path = os.fspath(path)
    size = os.path.getsize(path)
    with open(path, "rb") as f:
        head = f.read(12)
        if len(head) < 12 or head[:4] != b"RIFF" or head[8:12] != b"WAVE":
            raise ValueError(f"{path}: not a WAV file")
        fmt = None
        while True:
            chunk = f.read(8)
            if len(chunk) < 8:
                raise ValueError(f"{path}: no data chunk")
            name, length = chunk[:4], struct.unpack("<I", chunk[4:])[0]
            if name == b"fmt ":
                body = f.read(length)
                if len(body) < 16:
                    raise ValueError(f"{path}: its format chunk is too short")
                tag, channels, rate, _, _, bits = struct.unpack("<HHIIHH", body[:16])
                if tag == _EXTENSIBLE and len(body) >= 26:
                    tag = struct.unpack("<H", body[24:26])[0]
                fmt = (tag, channels, rate, bits)
            elif name == b"data":
                if fmt is None:
                    raise ValueError(f"{path}: the data chunk comes before the format chunk")
                offset = f.tell()
                break
            else:
                f.seek(length, os.SEEK_CUR)
            if length % 2:
                f.seek(1, os.SEEK_CUR)
    tag, channels, rate, bits = fmt
    if channels < 1:
        raise ValueError(f"{path}: no channels")
    dtype = _dtype(tag, bits, path)
    # A file cut short (a writer that died) keeps the frames it holds.
    frames = min(length, size - offset) // (dtype.itemsize * channels)
    if frames == 0:
        samples = np.zeros((0, channels), dtype)
    else:
        samples = np.memmap(path, dtype, "r", offset, (frames, channels))
    return Wav(path, rate, samples)


def write_wav(path: str | os.PathLike, samples: np.ndarray, rate: int) -> None:
    """Writes (frames, channels) samples as a WAV file of their own type:
    float32/float64 as IEEE float, int16/int32 as integer PCM."""
    samples = np.asarray(samples)
    if samples.ndim != 2:
        raise ValueError("samples must have the shape (frames, channels)")
    dtype = samples.dtype.newbyteorder("<")
    tags = {"f": _IEEE_FLOAT, "i": _PCM}
    if samples.dtype.kind not in tags or samples.dtype.itemsize not in (2, 4, 8):
        raise ValueError(f"samples of type {samples.dtype} cannot be written")
    frames, channels = samples.shape
    bits = 8 * dtype.itemsize
    data_bytes = frames * channels * dtype.itemsize
    fmt = struct.pack("<HHIIHHH", tags[samples.dtype.kind], channels, rate,
                      rate * channels * dtype.itemsize, channels * dtype.itemsize, bits, 0)
    chunks = b"fmt " + struct.pack("<I", len(fmt)) + fmt
    chunks += b"data" + struct.pack("<I", data_bytes)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + len(chunks) + data_bytes) + b"WAVE" + chunks)
        np.ascontiguousarray(samples, dtype).tofile(f)
