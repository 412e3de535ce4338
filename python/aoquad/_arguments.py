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

# The largest counts of the library's 32-bit and 64-bit arguments.
INT32_MAX = 2**31 - 1
INT64_MAX = 2**63 - 1


def refuse(text: str) -> InvalidArgumentError:
    return InvalidArgumentError(ERROR_INVALID_ARGUMENT, text)


def unmasked(values, name: str):
    """Refuses a masked array that hides values: numpy would hand over the
    numbers under its mask, which would play."""
    if isinstance(values, np.ma.MaskedArray) and np.ma.is_masked(values):
        raise refuse(f"{name} is a masked array with masked values, which would play as "
                     f"the numbers under the mask: fill them first ({name}.filled(0.0), say)")
    return values


_WORDS = {1: "one", 2: "two", 3: "three", 4: "four"}


def _arrays(count: int) -> str:
    """"four arrays", "one array", "16 arrays"."""
    return f"{_WORDS.get(count, count)} array{'' if count == 1 else 's'}"


def channels_of(signal: ArrayLike, count: int, name: str = "signal") -> Tuple[np.ndarray, ...]:
    """`count` contiguous float64 arrays of equal length, one per output,
    without a copy where the input already is one. A signal is a (count, n)
    array or `count` 1-D arrays; for one output a 1-D array of n too.
    `name` is the argument the errors name."""
    unmasked(signal, name)
    if isinstance(signal, np.ndarray):
        rows = signal[np.newaxis] if count == 1 and signal.ndim == 1 else signal
        if rows.ndim != 2 or rows.shape[0] != count:
            hint = ""
            if rows.ndim == 2 and rows.shape[1] == count:
                hint = f"; for one column per output pass {name}.T (shape {rows.shape[::-1]})"
            raise ValueError(f"the {name} must have the shape ({count}, n), one row per output, "
                             f"not {rows.shape}{hint}")
    else:
        rows = list(signal)
        if count == 1 and rows and np.ndim(rows[0]) == 0:
            rows = [rows]  # the samples of the one output
        if len(rows) != count:
            raise ValueError(f"the {name} must be {_arrays(count)}, one per output, "
                             f"not {len(rows)}")
    channels = []
    for c, row in enumerate(rows):
        row = np.asarray(unmasked(row, name))
        if row.dtype.kind not in "iuf":
            raise TypeError(f"{name}, output {c}: samples must be real numbers (volts), "
                            f"not {row.dtype}")
        if row.ndim != 1:
            raise ValueError(f"{name}, output {c}: a 1-D array is needed, not shape {row.shape}")
        channels.append(np.ascontiguousarray(row, dtype=np.float64))
    if len({len(channel) for channel in channels}) != 1:
        raise ValueError(f"the {name}'s {_arrays(count)} must have the same length, not "
                         + ", ".join(str(len(channel)) for channel in channels))
    return tuple(channels)


def signal_of(signal: ArrayLike, count: int) -> Tuple[np.ndarray, ...]:
    """The channels of a whole signal handed over at once: at least 2 scans,
    as a buffered generation needs."""
    channels = channels_of(signal, count, "signal")
    scans = len(channels[0])
    if scans < 2:
        raise refuse(f"the signal has {scans} scan{'' if scans == 1 else 's'}: "
                     "a playback needs at least 2 scans")
    return channels


def levels_of(levels, count: int) -> np.ndarray:
    """`count` levels as one contiguous float64 array; a single number for
    one output."""
    values = np.ascontiguousarray(unmasked(levels, "levels"), dtype=np.float64)
    if count == 1 and values.shape == ():
        values = values.reshape(1)
    if values.shape != (count,):
        raise ValueError(f"{_WORDS.get(count, count)} level{'' if count == 1 else 's'} "
                         f"{'is' if count == 1 else 'are'} needed, one per output, not shape "
                         f"{values.shape}")
    return values


def setting_text(name: str, value) -> str:
    """A setting's value as the library takes it: text, or None for ""."""
    if value is None:
        return ""
    if not isinstance(value, str):
        raise refuse(f"the setting {name} takes text, not {value!r}")
    return value


def channel_list(channels) -> str:
    """The driver's list of physical channels: one text, or a sequence of
    texts (each a channel or a list), joined by commas."""
    if isinstance(channels, str):
        return channels
    if (isinstance(channels, (bytes, bytearray)) or not isinstance(channels, Sequence)
            or not all(isinstance(c, str) for c in channels)):
        raise refuse(f"channels must be text, such as \"cDAQ1Mod2/ao0:3\", or a sequence of "
                     f"texts, not {channels!r}")
    return ",".join(channels)


def output_names(names: Sequence[str]) -> Tuple[str, ...]:
    """How the errors name each output: its channel without the device
    ("ao2") where that is unique among the outputs, else its whole name."""
    short = [name.rsplit("/", 1)[-1] for name in names]
    return tuple(s if short.count(s) == 1 else name for s, name in zip(short, names))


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


def timeout_of(timeout: Optional[float]) -> Optional[float]:
    """Seconds to wait: None waits without limit. A negative or NaN timeout
    is refused rather than read as "at once" (the library reads a negative
    one as "without limit")."""
    if timeout is None:
        return None
    if isinstance(timeout, bool) or not isinstance(timeout, numbers.Real):
        raise refuse(f"timeout must be a number of seconds or None (to wait without limit), "
                     f"not {timeout!r}")
    value = float(timeout)
    if not value >= 0.0:
        raise refuse(f"timeout is {timeout!r}: it must be 0 or more seconds, or None to wait "
                     "without limit")
    return value


def whole_count(value: Optional[int], name: str, low: int, high: int, unit: str,
                none_means: str) -> int:
    """A whole number in [low, high] for one of the library's count
    arguments, or 0 (the library's own meaning, `none_means`) for None;
    `unit` is what it counts ("scans"), "" for a plain number.
    Booleans and other numbers are refused: True is no count."""
    if value is None:
        return 0
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise refuse(f"{name} must be a whole number{' of ' + unit if unit else ''} or None "
                     f"({none_means}), not {value!r}")
    if not low <= int(value) <= high:
        raise refuse(f"{name} is {value}{' ' + unit if unit else ''}: it must be between {low} "
                     f"and {high}, or None ({none_means})")
    return int(value)


def block_length(block: Optional[int]) -> int:
    """The scans handed to the driver at a time: 0 for None."""
    return whole_count(block, "block", 0, INT32_MAX, "scans", "the library's choice")


def repeats_of(repeats: Optional[int], scans: int, until: str = "until aborted",
               what: str = "the loop") -> int:
    """The repeats of a loop (or a schedule's segment, `what`) of `scans`
    scans: 0 (over and over `until`) for None. All the repeats together
    count at most INT64_MAX scans."""
    count = whole_count(repeats, "repeats", 1, INT64_MAX, "", f"to loop {until}")
    if count * scans > INT64_MAX:
        raise refuse(f"repeats is {count} with a signal of {scans} scans: {what} would play "
                     f"{count * scans} scans, more than {INT64_MAX}; use None to loop {until}")
    return count


def buffer_of(buffer: Optional[int]) -> int:
    """The stream's buffer in scans: 0 (sized at the first write) for None."""
    return whole_count(buffer, "buffer", 1, INT32_MAX, "scans",
                       "to let the library size it")


def out_of_range(channels: Sequence[np.ndarray], volts: Tuple[float, float],
                 names: Sequence[str], text: str) -> InvalidArgumentError:
    """The library's refusal of a block with a value outside the declared
    range, naming the first such scan's output (by output_names) and value
    as aoquad-run does (the library names only the scan)."""
    low, high = volts
    first = None
    for c, channel in enumerate(channels):
        bad = np.flatnonzero(~((channel >= low) & (channel <= high)))  # NaN is outside too
        if bad.size and (first is None or bad[0] < first[0]):
            first = (int(bad[0]), c, float(channel[bad[0]]))
    if first is None:
        return refuse(text)
    scan, c, value = first
    return refuse(f"{text}\nscan {scan} of the block on {names[c]} is {value:g} V, outside the "
                  f"declared range {low:g} to {high:g} V")
