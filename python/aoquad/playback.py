"""A playback that runs in the background on an Outputs: started by
Outputs.start or Outputs.loop; a Stream is one too."""

from __future__ import annotations

import ctypes
import math
import time
import warnings
from typing import TYPE_CHECKING, Callable, Optional, TypeVar

from . import _interrupt, _library
from ._arguments import timeout_of
from .errors import (ERROR_ABORTED, ERROR_INVALID_HANDLE, ERROR_NO_STREAM, ERROR_TIMED_OUT,
                     DaqError, DaqWarning, check, error_from, last_error)

if TYPE_CHECKING:
    from .outputs import Outputs

T = TypeVar("T")


class Playback:
    """A playback that runs in the background.

    `rate` is the scans per second its sample clock runs at, as the driver
    reports it once it has started: the clock divides a timebase by a whole
    number, so that a rate such as 44,100 plays a little off
    (`requested_rate` is the one asked for). `scans` is the scans it plays
    in all (None for a loop until aborted and for a stream). The arrays it
    plays are kept alive until it has ended."""

    def __init__(self, outputs: "Outputs", rate: float, scans: Optional[int]):
        self._outputs = outputs
        self.requested_rate = rate
        self.rate = rate
        self.scans = scans
        self._status: Optional[int] = None
        self._error: Optional[Exception] = None
        self._generated = 0
        self._start_time: Optional[float] = None
        # The warning the start already issued; the final status repeats it.
        self._warned: Optional[int] = None

    def _read_rate(self) -> None:
        """The rate the clock runs at, once the start has returned. A close
        from another thread may have come first: the rate asked for stays."""
        outputs = self._outputs
        actual = ctypes.c_double()
        read = _library.function(outputs._lib, "aoquad_outputs_actual_rate")
        if read(outputs._handle_value(), ctypes.byref(actual)) == 0 and actual.value > 0:
            self.rate = actual.value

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
        # Read at once: the next call of the library replaces it.
        self._finish(status, last_error(outputs._lib) if status != 0 else "")
        return self._status

    def _finish(self, status: int, text: str) -> None:
        """Records the final status (the first one told, once)."""
        if self._status is not None:
            return
        if status == ERROR_INVALID_HANDLE and self._outputs._closing:
            status = ERROR_ABORTED  # a close from another thread stopped it
        self._generated = self._query_generated()
        self._start_time = self._query_start_time()
        self._status = status
        self._outputs._release(self)
        if status > 0 and status != self._warned:
            warnings.warn(DaqWarning(status, text), stacklevel=4)
        elif status < 0 and status != ERROR_ABORTED:
            self._error = error_from(status, text)

    def _query_generated(self) -> int:
        outputs = self._outputs
        handle = outputs._handle_value()
        generated = ctypes.c_int64()
        if handle is None or outputs._lib.aoquad_outputs_progress(handle,
                                                                  ctypes.byref(generated)) < 0:
            return self._generated
        return generated.value

    def _query_start_time(self) -> Optional[float]:
        """The library's start time of the current or last playback, or the
        one kept (a library without the function has none)."""
        outputs = self._outputs
        handle = outputs._handle_value()
        read = getattr(outputs._lib, "aoquad_outputs_start_time", None)
        seconds = ctypes.c_double(math.nan)
        if handle is None or read is None or read(handle, ctypes.byref(seconds)) < 0:
            return self._start_time
        return None if math.isnan(seconds.value) else seconds.value

    def _before_close(self) -> None:
        """Before its outputs are closed while it runs: its figures, while
        the library still has them."""
        self._generated = self._query_generated()
        self._start_time = self._query_start_time()

    def _stop(self) -> None:
        """Aborts the playback if it still runs and records its end: what an
        exception does on its way out of the call that owns the playback."""
        if self._current():
            outputs = self._outputs
            outputs._lib.aoquad_outputs_abort(outputs._handle_value())
            self._poll(-1.0)

    def wait(self, timeout: Optional[float] = None) -> bool:
        """Waits for the playback to end: True when it has ended (completed
        or aborted), False when `timeout` seconds passed first (it goes on).
        timeout None waits without limit (a negative one is refused);
        Ctrl+C aborts the playback, then raises KeyboardInterrupt. Raises DaqError when the playback failed
        (on every call); an abort is not an error."""
        timeout = timeout_of(timeout)
        deadline = None if timeout is None else time.monotonic() + timeout
        if not self._interruptible(lambda most: self._wait_until(deadline, most)):
            return False
        if self._error is not None:
            raise self._error
        return True

    def _wait_until(self, deadline: Optional[float], most: float) -> bool:
        """Waits for the end in calls of at most `most` seconds; False when
        `deadline` came first."""
        while True:
            left = most if deadline is None else min(most, deadline - time.monotonic())
            if self._poll(max(0.0, left)) is not None:
                return True
            if deadline is not None and time.monotonic() >= deadline:
                return False

    def _interruptible(self, body: Callable[[float], T]) -> T:
        """Runs body(most), whose calls of the library block at most `most`
        seconds each and which Ctrl+C ends at once where it can
        (_interrupt.arm). Ctrl+C aborts the playback and is raised again."""
        try:
            most, armed = _interrupt.arm(self._abort_now)
            try:
                return body(most)
            finally:
                if armed:
                    _interrupt.disarm()
        except KeyboardInterrupt:
            self._stop()
            raise

    def _abort_now(self) -> None:
        """What Ctrl+C does, from the thread that hears it, while a call
        blocks: the library's abort, which makes the call return."""
        outputs = self._outputs
        outputs._lib.aoquad_outputs_abort(outputs._handle_value())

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
        """Scans per channel generated so far (over all repeats of a loop)."""
        if self._current():
            self._generated = self._query_generated()
        return self._generated

    @property
    def start_time(self) -> Optional[float]:
        """When its first scan played, in seconds on aoquad.clock(): the
        library's estimate from the counts of scans generated it reads (the
        earliest of t - generated / rate). None before it begins, and where
        the generation does not run in real time (the simulated chassis at
        a time scale other than 1), which the counts show."""
        if self._current():
            self._start_time = self._query_start_time()
        return self._start_time

    @property
    def status(self) -> Optional[int]:
        """The final status once ended (0, a warning, ERROR_ABORTED or an
        error code), None while it runs."""
        self._poll(0.0)
        return self._status


class EndedPlayback(Playback):
    """A playback the host ends, a stream or a schedule: a context manager
    whose block, left normally, ends it and waits until it has played, and
    left by an exception aborts it."""

    def __init__(self, outputs: "Outputs", rate: float, end: Callable[[Optional[int]], int]):
        super().__init__(outputs, rate, None)
        self._end = end
        self._ended = False  # its end was told

    def _refuse_if_replaced(self, text: str, *values) -> None:
        """Raises once another playback has begun on the outputs since this
        one ended: the library's stream or schedule is that one's now, and
        a write or add of this one must not go into it. One that failed
        raises its failure, as the library does for the calls after it. (A
        begin records the end of the playback before it, so that one still
        running then goes on while the begin is refused.)"""
        current = self._outputs._playback
        if current is None or current is self or self._status is None:
            return
        if self._error is not None:
            raise self._error
        raise error_from(ERROR_NO_STREAM, text.format(*values))

    def __enter__(self):
        return self

    def __exit__(self, kind, error, trace) -> None:
        if kind is None:
            try:
                self._conclude()
            except BaseException:
                # A refused end (one scan of a stream, say) would leave it
                # under way, the outputs busy: what the block began ends.
                self._stop_quietly()
                raise
            self.wait()
            return
        self._stop_quietly()

    def _conclude(self) -> None:
        """What leaving the block normally does before the wait."""
        self.end()

    def _stop_quietly(self) -> None:
        try:
            self._stop()
        except DaqError:
            pass  # the exception that left the block is the one to tell

    def end(self) -> None:
        """Says that nothing more will come: it ends after what it was given.
        Returns at once (wait() waits for that end). Does nothing once it
        has ended, failed or been aborted; wait() and status tell how it
        ended."""
        lib = self._outputs._lib
        with self._outputs._switch:
            if self._ended or not self._current():
                return
            status = self._end(self._outputs._handle_value())
            text = last_error(lib) if status != 0 else ""
        if status == ERROR_NO_STREAM and self.done:
            return
        if status < 0:
            raise error_from(status, text)
        self._ended = True
        if status > 0:
            warnings.warn(DaqWarning(status, text), stacklevel=2)
