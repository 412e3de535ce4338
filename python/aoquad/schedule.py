"""A schedule: segments of arrays played back to back in one generation,
queued while it plays (Outputs.schedule)."""

from __future__ import annotations

import ctypes
import math
import threading
from typing import TYPE_CHECKING, Dict, List, Optional, Tuple

import numpy as np

from . import _library
from ._arguments import ArrayLike, channels_of, out_of_range, refuse, repeats_of
from .errors import ERROR_INVALID_ARGUMENT, check, last_error
from .playback import EndedPlayback

if TYPE_CHECKING:
    from .outputs import Outputs

REPLACED = "Schedule.{}: this schedule has ended and another playback has begun on the outputs since"


class Segment:
    """One segment of a Schedule, as Schedule.add returns it.

    `number` is its place in the schedule (0, 1, 2, ... in the order of the
    adds), `scans` the scans of one pass, `repeats` its passes (None: it
    loops until the next segment or the end). What it has played is read
    from the library each time while the schedule is the outputs' current
    playback, and kept once it has ended."""

    def __init__(self, schedule: "Schedule", number: int, scans: int, repeats: Optional[int]):
        self.schedule = schedule
        self.number = number
        self.scans = scans
        self.repeats = repeats
        self._final: Optional[Tuple[int, int, float]] = None

    def __repr__(self) -> str:
        times = "looping" if self.repeats is None else f"x {self.repeats}"
        return f"<aoquad.Segment {self.number}: {self.scans} scans {times}>"

    def _report(self) -> Tuple[int, int, float]:
        """(onset scan, scans played, onset seconds) as the library has them."""
        if self._final is not None or not self.schedule._current():
            return self._final if self._final is not None else (-1, 0, math.nan)
        return self.schedule._segment_report(self.number)

    @property
    def onset_scan(self) -> Optional[int]:
        """Where it began, in scans from the schedule's first scan; None
        while it has not begun."""
        onset = self._report()[0]
        return onset if onset >= 0 else None

    @property
    def onset_seconds(self) -> Optional[float]:
        """When it began, on aoquad.clock(): the schedule's start_time plus
        onset_scan over the rate its clock runs at. None before it begins,
        and where the generation does not run in real time (the simulated
        chassis at a time scale other than 1)."""
        seconds = self._report()[2]
        return None if math.isnan(seconds) else seconds

    @property
    def scans_played(self) -> int:
        """How many of its scans have been generated, over all its passes."""
        return self._report()[1]

    @property
    def passes(self) -> int:
        """Its whole passes generated so far: scans_played // scans."""
        return self.scans_played // self.scans


class Schedule(EndedPlayback):
    """Segments of arrays played back to back as one generation, with no scan
    between them, begun by Outputs.schedule(rate, buffer=None).

        with outputs.schedule(100_000) as s:
            a = s.add(tone)                    # (k, n) volts, played once
            s.add(silence, repeats=30_000)     # one scan of 0 V, repeated
            b = s.add(probe, repeats=None)     # over and over ...
            s.start()
            input("Press Enter")               # ... until the next add
            s.add(tone)
        # here every segment has played
        print(a.onset_seconds, b.passes)

    add() takes a segment while it plays too, from any thread; the arrays
    are read where they are, never copied, and the package keeps them
    alive until the library has read them for the last time (`released`).
    A looping segment (repeats=None) plays to the end of the pass under way
    when the next add (or end()) comes, one pass at the least. end() says
    that no more segments will come: the schedule ends after the last one;
    it returns at once. Leaving the
    `with` block normally starts the schedule if it has not started, ends
    it and waits until it has played; leaving it by an exception, or
    Ctrl+C, aborts it. When the segments run out before the end, the
    generation fails (the driver's -200290): wait(), and every add after
    it, raise DaqError saying after which segment and scan.

    As a Playback: wait(), abort(), done, generated, status, start_time.
    `segments` lists its Segments, `playing` is the one now playing (None
    before the first scan and after the last), `released` how many
    segments, from the first, the library no longer reads."""

    def __init__(self, outputs: "Outputs", rate: float):
        lib = outputs._lib
        super().__init__(outputs, rate, _library.function(lib, "aoquad_outputs_schedule_end"))
        self._add = _library.function(lib, "aoquad_outputs_schedule_add")
        self._start = _library.function(lib, "aoquad_outputs_schedule_start")
        self._status_of = _library.function(lib, "aoquad_outputs_schedule_status")
        self._segment = _library.function(lib, "aoquad_outputs_segment")
        self.segments: List[Segment] = []
        self._started = False
        # The arrays of each segment not yet released, by its number: the
        # Outputs hold this dict while the schedule may read them.
        self._kept: Dict[object, Tuple[np.ndarray, ...]] = {}
        self._released = 0
        # Adds from several threads: their numbers and arrays in step.
        self._lock = threading.Lock()

    def _conclude(self) -> None:
        if not self._started and self.segments and self._current():
            self.start()
        self.end()

    def add(self, signal: ArrayLike, repeats: Optional[int] = 1) -> Segment:
        """Appends a segment: `signal` (a (k, n) array or k 1-D arrays, one
        per output, volts, n >= 1), played `repeats` times, or with
        repeats=None over and over until the next add or end(). Returns its
        Segment. The arrays are read in place: they are kept alive until
        released, and must not change meanwhile. A value outside the
        declared range refuses the segment (InvalidArgumentError, naming
        the output and the scan; the schedule goes on). Raises DaqError
        after end() (ERROR_NO_STREAM) or once the schedule has failed."""
        outputs = self._outputs
        channels = channels_of(signal, len(outputs.channels), "signal")
        scans = len(channels[0])
        if scans < 1:
            raise refuse("the signal has no scans: a segment holds 1 scan at the least")
        count = repeats_of(repeats, scans, "until the next segment", "the segment")
        addresses = _library.channel_array([channel.ctypes.data for channel in channels])
        number = ctypes.c_int64(-1)
        lib = outputs._lib
        with outputs._switch, self._lock:
            self._refuse_if_replaced(REPLACED, "add")
            # Kept before the call, so that Ctrl+C landing right after it
            # cannot free what the library reads (kept then to the end).
            pending = object()
            self._kept[pending] = channels
            status = self._add(outputs._handle_value(), addresses, len(channels), scans, count,
                               ctypes.byref(number))
            if status < 0:
                del self._kept[pending]
            if status == ERROR_INVALID_ARGUMENT:
                raise out_of_range(channels, outputs.volts, outputs._names, last_error(lib))
            check(lib, status)
            self._kept[number.value] = self._kept.pop(pending)
            segment = Segment(self, number.value, scans, count or None)
            self.segments.append(segment)
            self._release_read()
        return segment

    def start(self) -> None:
        """Starts the generation once its buffer is filled from the segments
        added so far (or at once with all of them, when they are fewer than
        a buffer); with a start_trigger it arms and returns. Raises
        InvalidArgumentError when they hold fewer than 2 scans (the
        schedule goes on), DaqError ERROR_BUSY once started."""
        lib = self._outputs._lib
        with self._outputs._switch:
            self._refuse_if_replaced(REPLACED, "start")
            check(lib, self._start(self._outputs._handle_value()))
        self._started = True


    def _schedule_status(self) -> Tuple[int, int]:
        """(segment playing, segments released) as the library has them."""
        playing, released = ctypes.c_int64(-1), ctypes.c_int64(0)
        outputs = self._outputs
        if self._status_of(outputs._handle_value(), ctypes.byref(playing),
                           ctypes.byref(released)) < 0:
            return -1, self._released
        return playing.value, released.value

    def _release_read(self) -> None:
        """Lets go of the arrays of the segments the library no longer
        reads. Under self._lock."""
        if not self._current():
            return
        released = self._schedule_status()[1]
        for number in range(self._released, released):
            self._kept.pop(number, None)
        self._released = max(self._released, released)

    @property
    def released(self) -> int:
        """How many segments, from the first, the library no longer reads
        (all of them once the schedule has ended)."""
        with self._lock:
            self._release_read()
            return len(self.segments) if self._status is not None else self._released

    @property
    def playing(self) -> Optional[Segment]:
        """The segment now playing: None before the first scan and after the
        last."""
        if not self._current():
            return None
        number = self._schedule_status()[0]
        with self._lock:
            return self.segments[number] if 0 <= number < len(self.segments) else None

    def _segment_report(self, number: int) -> Tuple[int, int, float]:
        onset, played, seconds = ctypes.c_int64(-1), ctypes.c_int64(0), ctypes.c_double(math.nan)
        outputs = self._outputs
        status = self._segment(outputs._handle_value(), number, ctypes.byref(onset),
                               ctypes.byref(played), ctypes.byref(seconds))
        if status < 0:
            return -1, 0, math.nan
        return onset.value, played.value, seconds.value

    def _finish(self, status: int, text: str) -> None:
        if self._status is None and self._current():
            # While the library still knows: what each segment played.
            with self._lock:
                for segment in self.segments:
                    segment._final = self._segment_report(segment.number)
        super()._finish(status, text)
        with self._lock:
            self._kept.clear()

    def _before_close(self) -> None:
        # Ended before the close, so that its segments' last figures are read.
        self._stop()
