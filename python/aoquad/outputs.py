"""The four analog outputs of one module, over the library's host interface
(aoquad_outputs_* in aoquad_host.h)."""

from __future__ import annotations

import ctypes
import numbers
import time
import warnings
import weakref
from typing import List, Optional, Sequence, Tuple, Union

import numpy as np

from . import _library
from .errors import ERROR_ABORTED, ERROR_TIMED_OUT, DaqWarning, check, error_for, last_error

ArrayLike = Union[np.ndarray, Sequence[Sequence[float]]]

# A blocking wait is made of waits this long, so that Ctrl+C
# (KeyboardInterrupt) is served between them.
POLL_SECONDS = 0.02
_SAMPLES = ctypes.POINTER(ctypes.c_double)


def _as_channels(signal: ArrayLike) -> Tuple[np.ndarray, ...]:
    """Four contiguous float64 arrays of equal length, without a copy where
    the input already is one."""
    if isinstance(signal, np.ndarray):
        rows = signal
        if rows.ndim != 2 or rows.shape[0] != 4:
            hint = ""
            if rows.ndim == 2 and rows.shape[1] == 4:
                hint = f"; for one column per output pass signal.T (shape {rows.shape[::-1]})"
            raise ValueError(f"the signal must have the shape (4, n), one row per output, "
                             f"not {rows.shape}{hint}")
    else:
        rows = list(signal)
        if len(rows) != 4:
            raise ValueError(f"the signal must be four arrays, one per output, not {len(rows)}")
    channels = []
    for c, row in enumerate(rows):
        row = np.asarray(row)
        if row.dtype.kind not in "iuf":
            raise TypeError(f"output {c}: samples must be real numbers (volts), not {row.dtype}")
        if row.ndim != 1:
            raise ValueError(f"output {c}: a 1-D array is needed, not shape {row.shape}")
        channels.append(np.ascontiguousarray(row, dtype=np.float64))
    if len({len(channel) for channel in channels}) != 1:
        raise ValueError("the four outputs' arrays must have the same length, not "
                         + ", ".join(str(len(channel)) for channel in channels))
    return tuple(channels)


_MAX_BLOCK = 2**31 - 1


def _block_length(block: Optional[int]) -> int:
    """The block length for the library: 0 (its choice) for None, else a
    whole number of scans that fits its 32-bit argument."""
    if block is None:
        return 0
    if isinstance(block, bool) or not isinstance(block, numbers.Integral):
        raise TypeError(f"block must be a whole number of scans or None, not {block!r}")
    if not 0 <= int(block) <= _MAX_BLOCK:
        raise ValueError(f"block must be between 0 and {_MAX_BLOCK} scans, not {block}")
    return int(block)


def _pointer(channel: np.ndarray):
    return channel.ctypes.data_as(_SAMPLES)


class Playback:
    """A playback started by Outputs.start. Its arrays are kept alive until
    it has ended."""

    def __init__(self, outputs: "Outputs", channels: Tuple[np.ndarray, ...], rate: float):
        self._outputs = outputs
        self.scans = len(channels[0])
        self.rate = rate
        self._status: Optional[int] = None
        self._error: Optional[Exception] = None
        self._generated = 0
        # The warning start() already issued; the final status repeats it.
        self._warned: Optional[int] = None

    def _current(self) -> bool:
        return self._status is None and self._outputs._playback is self

    def _poll(self, seconds: float) -> Optional[int]:
        """One wait on the library; the final status, or None while it runs."""
        if not self._current():
            return self._status
        outputs = self._outputs
        status = outputs._lib.aoquad_outputs_wait(outputs._handle_value(), seconds)
        if status == ERROR_TIMED_OUT:
            return None
        self._finish(status)
        return status

    def _finish(self, status: int) -> None:
        self._generated = self._query_generated()
        self._status = status
        self._outputs._release(self)
        if status > 0 and status != self._warned:
            warnings.warn(DaqWarning(status, last_error(self._outputs._lib)), stacklevel=4)
        elif status < 0 and status != ERROR_ABORTED:
            self._error = error_for(self._outputs._lib, status)

    def _query_generated(self) -> int:
        outputs = self._outputs
        generated = ctypes.c_int64()
        if outputs._lib.aoquad_outputs_progress(outputs._handle_value(), ctypes.byref(generated)) < 0:
            return self._generated
        return generated.value

    def wait(self, timeout: Optional[float] = None) -> bool:
        """Waits for the playback to end: True when it has ended (completed
        or aborted), False when `timeout` seconds passed first (it goes on).
        timeout None waits without limit; Ctrl+C aborts the playback, then
        raises KeyboardInterrupt. Raises DaqError when the playback failed
        (on every call); an abort is not an error."""
        deadline = None if timeout is None else time.monotonic() + max(0.0, timeout)
        try:
            while True:
                left = POLL_SECONDS if deadline is None else min(POLL_SECONDS,
                                                                  deadline - time.monotonic())
                status = self._poll(max(0.0, left))
                if status is not None:
                    break
                if deadline is not None and time.monotonic() >= deadline:
                    return False
        except KeyboardInterrupt:
            self._outputs._abort_after_interrupt()
            raise
        if self._error is not None:
            raise self._error
        return True

    def abort(self) -> None:
        """Stops the playback within 100 ms; the outputs hold the last sample
        generated. Does nothing once it has ended."""
        if self._current():
            outputs = self._outputs
            check(outputs._lib, outputs._lib.aoquad_outputs_abort(outputs._handle_value()))
            self._poll(-1.0)

    @property
    def done(self) -> bool:
        """Whether the playback has ended, however it ended."""
        return self._poll(0.0) is not None

    @property
    def generated(self) -> int:
        """Scans per channel generated so far."""
        if self._current():
            self._generated = self._query_generated()
        return self._generated

    @property
    def status(self) -> Optional[int]:
        """The final status once ended (0, a warning, ERROR_ABORTED or an
        error code), None while it runs."""
        self._poll(0.0)
        return self._status


def _close(lib, handle: List[Optional[int]], keep: dict) -> None:
    """Closes the handle, then lets go of the arrays it may still read."""
    if handle[0] is not None:
        lib.aoquad_outputs_close(handle[0])
        handle[0] = None
    keep.clear()


class Outputs:
    """The four analog outputs ao0:3 of the module in slot 1 of a chassis.

    Outputs(device=None, volts=(-10.0, 10.0)) opens them: `device` is the
    chassis's name (None: the one the library was built for), `volts` the
    declared range (min, max) of all four outputs, by default the module's
    full range. Use it as a context manager; it is closed on exit, by
    close(), or when it is garbage-collected. Raises DaqError when the
    device does not answer.
    """

    def __init__(self, device: Optional[str] = None,
                 volts: Tuple[float, float] = (-10.0, 10.0)) -> None:
        self._lib = _library.load_library()
        low, high = (float(v) for v in volts)
        handle = ctypes.c_void_p()
        name = device.encode("utf-8") if device else None
        check(self._lib, self._lib.aoquad_outputs_open(name, low, high, ctypes.byref(handle)))
        self.device = device
        self.volts = (low, high)
        self._handle = [handle.value]
        # The arrays of each playback the library may still read, by id.
        self._keep: dict = {}
        self._playback: Optional[Playback] = None
        self._finalizer = weakref.finalize(self, _close, self._lib, self._handle, self._keep)

    def _handle_value(self) -> Optional[int]:
        return self._handle[0]

    def __enter__(self) -> "Outputs":
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def __repr__(self) -> str:
        state = "closed" if self._handle[0] is None else "open"
        return f"<aoquad.Outputs {self.device or 'default device'} {self.volts} {state}>"

    def close(self) -> None:
        """Aborts what plays, releases the outputs. Closing twice is allowed."""
        handle = self._handle[0]
        if handle is None:
            return
        playback = self._playback
        if playback is not None:
            playback._poll(0.0)  # records an end that came before the close
            playback._generated = playback._query_generated()
        status = self._lib.aoquad_outputs_close(handle)
        self._handle[0] = None
        self._keep.clear()
        if playback is not None and playback._status is None:
            playback._status = ERROR_ABORTED  # the close stopped it
        self._playback = None
        self._finalizer.detach()
        check(self._lib, status)

    def set(self, levels: Sequence[float]) -> None:
        """Sets the four outputs at once to `levels` (volts, ao0 first),
        immediately. Raises DaqError for a level the range refuses."""
        values = np.ascontiguousarray(levels, dtype=np.float64)
        if values.shape != (4,):
            raise ValueError(f"four levels are needed, one per output, not shape {values.shape}")
        check(self._lib, self._lib.aoquad_outputs_set(self._handle_value(), _pointer(values)))

    def start(self, signal: ArrayLike, rate: float, block: Optional[int] = None) -> Playback:
        """Starts playing `signal` and returns its Playback at once; see play()."""
        channels = _as_channels(signal)
        block_length = _block_length(block)
        previous = self._playback
        if previous is not None:
            previous._poll(0.0)  # its end is recorded before a new start hides it
        playback = Playback(self, channels, float(rate))
        # Pinned and current before the call, so that an interrupt landing
        # right after it still finds what to abort and keeps the arrays.
        self._keep[id(playback)] = channels
        self._playback = playback
        status = self._lib.aoquad_outputs_start(
            self._handle_value(), *(_pointer(c) for c in channels), len(channels[0]),
            float(rate), block_length)
        if status < 0:
            self._keep.pop(id(playback), None)
            self._playback = previous
            raise error_for(self._lib, status)
        if status > 0:
            playback._warned = status
            check(self._lib, status)
        return playback

    def play(self, signal: ArrayLike, rate: float, block: Optional[int] = None,
             progress: bool = False) -> None:
        """Plays `signal` on the four outputs and returns when it has ended.

        signal:   a numpy array of shape (4, n), one row per output (ao0
                  first), or a sequence of four 1-D arrays of equal length n;
                  any real numeric dtype and any strides, in volts. It is
                  converted to contiguous float64 (no copy when it already
                  is). An array of shape (n, 4) is refused: pass signal.T.
        rate:     scans per second (a scan is one sample of each output).
        block:    scans the library hands to the driver at a time; None lets
                  it choose (about 0.1 s). All n scans are played as one
                  continuous generation, without gaps, whatever the block.
        progress: show a progress bar of the scans generated (needs tqdm).

        Ctrl+C (KeyboardInterrupt) aborts the playback, leaves the outputs
        at the last sample generated, and is raised again. Raises DaqError
        with the driver's code and text when the driver refuses a value, the
        rate or the range, or the playback fails; InvalidArgumentError
        (also a ValueError) for fewer than 2 scans or a rate that is not a
        number. A driver warning is issued as a DaqWarning.
        """
        bar = None
        try:
            playback = self.start(signal, rate, block)
            if progress:
                from tqdm import tqdm

                bar = tqdm(total=playback.scans, unit="scan", unit_scale=True)
                while not playback.wait(0.1):
                    bar.update(playback.generated - bar.n)
                bar.update(playback.generated - bar.n)
            else:
                playback.wait()
        except KeyboardInterrupt:
            # Also when it lands between the start and the first wait.
            self._abort_after_interrupt()
            raise
        finally:
            if bar is not None:
                bar.close()

    def _abort_after_interrupt(self) -> None:
        playback = self._playback
        handle = self._handle_value()
        if handle is None:
            return
        self._lib.aoquad_outputs_abort(handle)
        status = self._lib.aoquad_outputs_wait(handle, -1.0)
        if playback is not None and playback._status is None:
            playback._finish(status)
        self._keep.clear()  # after the abort the library reads none of them

    def _release(self, playback: Playback) -> None:
        self._keep.pop(id(playback), None)
