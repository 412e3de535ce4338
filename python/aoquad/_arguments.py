"""The checks of the package's arguments, made before the library is
called, so that their errors name the Python arguments (signal, rate,
block, repeats, buffer) rather than the C ones."""

from __future__ import annotations

import math
import numbers
from typing import Optional, Sequence, Tuple, Union

import numpy as np

from .errors import ERROR_INVALID_ARGUMENT, InvalidArgumentError

ArrayLike = Union[np.ndarray, Sequence[Sequence[float]]]

# The largest count of the library's 32-bit arguments.
INT32_MAX = 2**31 - 1


def refuse(text: str) -> InvalidArgumentError:
    return InvalidArgumentError(ERROR_INVALID_ARGUMENT, text)


def channels_of(signal: ArrayLike, name: str = "signal") -> Tuple[np.ndarray, ...]:
    """Four contiguous float64 arrays of equal length, without a copy where
    the input already is one. `name` is the argument the errors name."""
    if isinstance(signal, np.ndarray):
        rows = signal
        if rows.ndim != 2 or rows.shape[0] != 4:
            hint = ""
            if rows.ndim == 2 and rows.shape[1] == 4:
                hint = f"; for one column per output pass {name}.T (shape {rows.shape[::-1]})"
            raise ValueError(f"the {name} must have the shape (4, n), one row per output, "
                             f"not {rows.shape}{hint}")
    else:
        rows = list(signal)
        if len(rows) != 4:
            raise ValueError(f"the {name} must be four arrays, one per output, not {len(rows)}")
    channels = []
    for c, row in enumerate(rows):
        row = np.asarray(row)
        if row.dtype.kind not in "iuf":
            raise TypeError(f"{name}, output {c}: samples must be real numbers (volts), "
                            f"not {row.dtype}")
        if row.ndim != 1:
            raise ValueError(f"{name}, output {c}: a 1-D array is needed, not shape {row.shape}")
        channels.append(np.ascontiguousarray(row, dtype=np.float64))
    if len({len(channel) for channel in channels}) != 1:
        raise ValueError(f"the {name}'s four arrays must have the same length, not "
                         + ", ".join(str(len(channel)) for channel in channels))
    return tuple(channels)


def signal_of(signal: ArrayLike) -> Tuple[np.ndarray, ...]:
    """The channels of a whole signal handed over at once: at least 2 scans,
    as a buffered generation needs."""
    channels = channels_of(signal, "signal")
    scans = len(channels[0])
    if scans < 2:
        raise refuse(f"the signal has {scans} scan{'' if scans == 1 else 's'}: "
                     "a playback needs at least 2 scans")
    return channels


def rate_of(rate: float) -> float:
    """A rate as the library takes it. Booleans and strings are refused
    (True would play at 1 scan/s, "1000" is a mistake to be told about);
    so is a rate that is not finite. Whether the module can play it is the
    driver's to say."""
    if isinstance(rate, bool) or not isinstance(rate, numbers.Real):
        raise refuse(f"rate must be a number of scans per second, not {rate!r}")
    value = float(rate)
    if not math.isfinite(value):
        raise refuse(f"rate is {value}: it must be a finite number of scans per second")
    return value


def block_length(block: Optional[int]) -> int:
    """The block length for the library: 0 (its choice) for None, else a
    whole number of scans that fits its 32-bit argument."""
    if block is None:
        return 0
    if isinstance(block, bool) or not isinstance(block, numbers.Integral):
        raise TypeError(f"block must be a whole number of scans or None, not {block!r}")
    if not 0 <= int(block) <= INT32_MAX:
        raise ValueError(f"block must be between 0 and {INT32_MAX} scans, not {block}")
    return int(block)


def repeats_of(repeats: Optional[int]) -> int:
    """The library's repeats: 0 (until aborted) for None, else a count above 0."""
    if repeats is None:
        return 0
    if isinstance(repeats, bool) or not isinstance(repeats, numbers.Integral):
        raise refuse(f"repeats must be a whole number or None (until aborted), not {repeats!r}")
    if int(repeats) < 1:
        raise refuse(f"repeats is {repeats}: it must be 1 or more, or None to loop until aborted")
    return int(repeats)


def buffer_of(buffer: Optional[int]) -> int:
    """The stream's buffer for the library: 0 (its choice at the first
    write) for None, else a count of scans that fits its 32-bit argument."""
    if buffer is None:
        return 0
    if isinstance(buffer, bool) or not isinstance(buffer, numbers.Integral):
        raise refuse(f"buffer must be a whole number of scans or None, not {buffer!r}")
    if not 1 <= int(buffer) <= INT32_MAX:
        raise refuse(f"buffer is {buffer} scans: it must be between 1 and {INT32_MAX}, "
                     "or None to let the library size it")
    return int(buffer)
