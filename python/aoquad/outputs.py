"""The analog outputs of one channel list (by default the four of a module),
over the library's host interface (aoquad_outputs_* in aoquad_host.h)."""

from __future__ import annotations

import contextlib
import ctypes
import os
import threading
import warnings
import weakref
from typing import Callable, Iterable, List, Optional, Sequence, Tuple

import numpy as np

from . import _library
from ._arguments import (ArrayLike, block_length, buffer_of, channel_list, levels_of,
                         output_names, rate_of, refuse, repeats_of, setting_text, signal_of)
from .errors import ERROR_ABORTED, DaqError, DaqWarning, check, error_for, error_from, last_error
from .playback import Playback
from .schedule import Schedule
from .stream import Stream

_SAMPLES = ctypes.POINTER(ctypes.c_double)


def _pointer(channel: np.ndarray):
    return channel.ctypes.data_as(_SAMPLES)


def _addresses(channels: Tuple[np.ndarray, ...]):
    """The channels as the _n functions take them."""
    return _library.channel_array([channel.ctypes.data for channel in channels])


def _text_of(call: Callable[[ctypes.Array, int], int], lib, size: int = 1 << 16) -> str:
    """A text the library writes into a buffer; raises its failure."""
    buffer = ctypes.create_string_buffer(size)
    check(lib, call(buffer, len(buffer)))
    return buffer.value.decode("utf-8", "replace")


def _progress_bar():
    """tqdm's bar, imported before anything plays."""
    try:
        from tqdm import tqdm
    except ImportError:
        raise ImportError("progress=True needs the package tqdm (Debian: python3-tqdm; "
                          "pip: tqdm)") from None
    return tqdm


class _Progress:
    """A bar of the scans a playback has generated, when `bar` is tqdm's;
    nothing when it is None."""

    def __init__(self, bar, total: Optional[int]):
        self._bar = bar(total=total, unit="scan", unit_scale=True) if bar is not None else None

    def __enter__(self) -> "_Progress":
        return self

    def __exit__(self, *exc) -> None:
        if self._bar is not None:
            self._bar.close()

    def show(self, playback: Playback) -> None:
        if self._bar is not None:
            self._bar.update(playback.generated - self._bar.n)

    def follow(self, playback: Playback) -> None:
        """Waits for the playback to end, showing its progress."""
        if self._bar is None:
            playback.wait()
            return
        while not playback.wait(0.1):
            self.show(playback)
        self.show(playback)


def _close_unclosed(lib, handle: List[Optional[int]], keep: dict, opener: int) -> None:
    """Closes the handle of Outputs collected or left open at exit, then
    lets go of the arrays the library may still have read. Its status goes
    nowhere: nobody is left to tell. In a process forked from the one that
    opened them, the handle is the parent's, which the library refuses in
    the child: it is forgotten without a call."""
    if handle[0] is not None and os.getpid() == opener:
        lib.aoquad_outputs_close(handle[0])
    handle[0] = None
    keep.clear()


class Outputs:
    """Analog outputs that play in step: the four ao0:3 of the module in
    slot 1 of a chassis, or any list of channels.

    Outputs(device=None, volts=(-10.0, 10.0)) opens ao0:3 of the module in
    slot 1: `device` is the chassis's name (None: the one the library was
    built for), `volts` the declared range (min, max) of every output, by
    default the module's full range. Outputs(channels="cDAQ1Mod2/ao0:1")
    opens the driver's list of physical channels instead (a sequence of
    such texts is joined): "cDAQ1Mod2/ao0:15", "cDAQ1Mod1/ao0:3,
    cDAQ1Mod3/ao0:3", "Dev1/ao0:1"; all of them play in step, as one task,
    in the list's order. `channels` holds their names and a signal has one
    row per output. Use it as a context manager; it is closed on exit, by
    close(), or when it is garbage-collected. Raises DaqError when the
    device does not answer or the driver refuses the list.

        with aoquad.Outputs() as outputs:
            outputs.play(signal, rate)                 # (4, n) volts; blocks
            looping = outputs.loop(period, rate)       # until aborted
            ...
            looping.abort()
            with outputs.stream(rate) as stream:       # blocks as they come
                for block in blocks:
                    stream.write(block)
    """

    def __init__(self, device: Optional[str] = None,
                 volts: Tuple[float, float] = (-10.0, 10.0), *,
                 channels: Optional[str | Sequence[str]] = None) -> None:
        self._lib = _library.load_library()
        low, high = (float(v) for v in volts)
        handle = ctypes.c_void_p()
        if channels is not None:
            if device:
                raise refuse("Outputs: give the device or the channels, not both")
            open_channels = _library.function(self._lib, "aoquad_outputs_open_channels")
            status = open_channels(channel_list(channels).encode("utf-8"), low, high,
                                   ctypes.byref(handle))
        else:
            name = device.encode("utf-8") if device else None
            status = self._lib.aoquad_outputs_open(name, low, high, ctypes.byref(handle))
        if status < 0:
            raise error_for(self._lib, status)
        text = last_error(self._lib) if status > 0 else ""
        self.device = device
        self.volts = (low, high)
        self._handle = [handle.value]
        self._closing = False
        # The arrays of each playback the library may still read, by id.
        self._keep: dict = {}
        self._playback: Optional[Playback] = None
        # Held by a begin and by the calls a stream or schedule makes on
        # the library's current one (its end, a schedule's add and start),
        # so that a call whose playback was current when it looked never
        # reaches a playback that another thread begins meanwhile.
        self._switch = threading.RLock()
        self._opener = os.getpid()
        self._finalizer = weakref.finalize(self, _close_unclosed, self._lib, self._handle,
                                           self._keep, self._opener)
        try:
            self.channels = self._channel_names()
            self._names = output_names(self.channels)
            if status > 0:
                warnings.warn(DaqWarning(status, text), stacklevel=2)
        except BaseException:  # a warning turned into an error: nothing stays open
            self._finalizer()
            raise

    def _channel_names(self) -> Tuple[str, ...]:
        """The names of the outputs, as the driver lists them."""
        channels = _library.function(self._lib, "aoquad_outputs_channels")
        count = ctypes.c_int32()
        text = _text_of(lambda buffer, size: channels(self._handle_value(), ctypes.byref(count),
                                                      buffer, size), self._lib)
        names = tuple(text.split(", ")) if text else ()
        if len(names) != count.value:
            raise DaqError(count.value, f"Outputs: the library named {len(names)} channels of "
                                        f"{count.value}: {text}")
        return names

    def _handle_value(self) -> Optional[int]:
        return self._handle[0]

    def __enter__(self) -> "Outputs":
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def __repr__(self) -> str:
        state = "closed" if self._handle[0] is None else "open"
        return f"<aoquad.Outputs {', '.join(self.channels)} {self.volts} {state}>"

    def close(self) -> None:
        """Aborts what plays, releases the outputs. Closing twice is allowed.
        In a process forked from the one that opened them, it only forgets
        the parent's handle."""
        handle = self._handle[0]
        if handle is None:
            return
        if os.getpid() != self._opener:
            self._playback = None
            self._finalizer()
            return
        self._closing = True
        playback = self._playback
        if playback is not None:
            playback._poll(0.0)  # records an end that came before the close
            if playback._current():
                playback._before_close()
        status = self._lib.aoquad_outputs_close(handle)
        text = last_error(self._lib) if status != 0 else ""
        self._handle[0] = None
        self._keep.clear()
        if playback is not None and playback._status is None:
            playback._finish(ERROR_ABORTED, "")  # the close stopped it
        self._playback = None
        self._finalizer.detach()
        if status < 0:
            raise error_from(status, text)
        if status > 0:
            warnings.warn(DaqWarning(status, text), stacklevel=2)

    def set(self, levels: Sequence[float]) -> None:
        """Sets every output at once to `levels` (volts, one per output in
        the order of `channels`; a number for one output), immediately.
        Raises DaqError for a level the range refuses."""
        values = levels_of(levels, len(self.channels))
        set_n = _library.function(self._lib, "aoquad_outputs_set_n")
        check(self._lib, set_n(self._handle_value(), _pointer(values), len(values)))

    def configure(self, **settings: Optional[str]) -> None:
        """Changes settings that hold for every playback started after it,
        by the library's names:

            outputs.configure(start_trigger="/cDAQ1/PFI0", after_playback="zero")

        start_trigger       "" or None (the default: none), or a terminal
                            such as "/cDAQ1/PFI0": each playback waits for a
                            digital edge there. start, loop and a stream's
                            first full buffer return once it is armed; play
                            blocks until it has ended; generated is 0 and
                            wait times out while it is armed; abort (and
                            Ctrl+C) ends it at once.
        start_trigger_edge  "rising" (the default) or "falling".
        after_playback      "hold" (the default: the outputs keep the last
                            sample generated) or "zero": once a playback has
                            ended, however it ended (Ctrl+C and a failure
                            too), every output is set to 0 V.

        Raises InvalidArgumentError for an unknown name or a value the
        setting cannot take (its text lists what it takes), and then
        changes none of them; DaqError ERROR_BUSY while a playback runs."""
        configure = _library.function(self._lib, "aoquad_outputs_configure")
        values = {name: setting_text(name, value) for name, value in settings.items()}
        before = {name: self.setting(name) for name in values}
        done = []
        try:
            for name, value in values.items():
                check(self._lib, configure(self._handle_value(), name.encode("utf-8"),
                                           value.encode("utf-8")))
                done.append(name)
        except DaqError:
            for name in done:  # as it was: all or nothing
                configure(self._handle_value(), name.encode("utf-8"),
                          before[name].encode("utf-8"))
            raise

    def setting(self, name: str) -> str:
        """The value of the setting `name` as text (see configure)."""
        setting = _library.function(self._lib, "aoquad_outputs_setting")
        if not isinstance(name, str):
            raise refuse(f"a setting's name is text, not {name!r}")
        return _text_of(lambda buffer, size: setting(self._handle_value(), name.encode("utf-8"),
                                                     buffer, size), self._lib, 4096)

    def _begin(self, playback: Playback, call: Callable[[Optional[int]], int],
               keep: Optional[Tuple[np.ndarray, ...]] = None) -> Playback:
        """Makes `playback` the current one and starts it with `call`. An
        exception out of here leaves nothing playing: a playback whose
        Playback the caller never gets is aborted."""
        with self._switch:
            previous = self._playback
            if previous is not None:
                previous._poll(0.0)  # its end is recorded before a new start hides it
            # Pinned and current before the call, so that an interrupt landing
            # right after it still finds what to abort and keeps the arrays.
            if keep is not None:
                self._keep[id(playback)] = keep
            self._playback = playback
            status = None
            try:
                status = call(self._handle_value())
                if status == ERROR_ABORTED:
                    # An abort or close from another thread came first: no
                    # error, as for any abort.
                    playback._finish(status, last_error(self._lib))
                    return playback
                if status < 0:
                    raise error_for(self._lib, status)
                if status > 0:
                    playback._warned = status
                    check(self._lib, status, stacklevel=4)
                playback._read_rate()
            except BaseException:
                if status is not None and status < 0:
                    self._keep.pop(id(playback), None)
                    self._playback = previous
                else:
                    playback._stop()
                raise
        return playback

    def start(self, signal: ArrayLike, rate: float, block: Optional[int] = None) -> Playback:
        """Starts playing `signal` and returns its Playback at once (with a
        start_trigger, once it is armed); see play(). The arrays are kept
        alive until the playback has ended."""
        start = _library.function(self._lib, "aoquad_outputs_start_n")
        channels = signal_of(signal, len(self.channels))
        rate = rate_of(rate)
        block = block_length(block)
        scans = len(channels[0])
        addresses = _addresses(channels)
        return self._begin(Playback(self, rate, scans),
                           lambda handle: start(handle, addresses, len(channels), scans, rate,
                                                block),
                           keep=channels)

    def loop(self, signal: ArrayLike, rate: float, repeats: Optional[int] = None) -> Playback:
        """Plays `signal` over and over with no gap and no repeated or
        dropped scan at the seams: `repeats` times, or until aborted (or
        closed) when repeats is None. Returns its Playback at once.

            period = np.zeros((4, 1000))
            period[0] = np.sin(2 * np.pi * np.arange(1000) / 1000)   # 100 Hz
            looping = outputs.loop(period, 100_000)
            ...                                   # the program goes on
            looping.abort()                       # or Ctrl+C in looping.wait()

        signal and rate as for play() (at least 2 scans). The driver
        regenerates a signal of up to 4,194,304 scans from its own buffer,
        so that a loop costs the host almost nothing; a longer one is
        streamed from the arrays, which are kept alive until it has ended.
        Playback.generated counts the scans over all repeats."""
        loop = _library.function(self._lib, "aoquad_outputs_loop_n")
        channels = signal_of(signal, len(self.channels))
        rate = rate_of(rate)
        scans = len(channels[0])
        repeats = repeats_of(repeats, scans)
        addresses = _addresses(channels)
        return self._begin(Playback(self, rate, scans * repeats if repeats else None),
                           lambda handle: loop(handle, addresses, len(channels), scans, rate,
                                               repeats),
                           keep=channels)

    def stream(self, rate: float, buffer: Optional[int] = None) -> Stream:
        """Begins a stream at `rate` scans per second: a playback of the
        blocks written to it while it plays. Returns the Stream, a context
        manager:

            with outputs.stream(100_000) as stream:
                for block in blocks:            # each (k, n), volts
                    stream.write(block)
            # returns once every written scan has been played

        `buffer` is the driver's buffer in scans; None lets the library size
        it at the first write (the larger of about 0.5 s and twice that
        write). The generation starts once the buffer is full. See Stream."""
        begin = _library.function(self._lib, "aoquad_outputs_stream_begin")
        rate = rate_of(rate)
        scans = buffer_of(buffer)
        stream = Stream(self, rate)
        self._begin(stream, lambda handle: begin(handle, rate, scans))
        return stream

    def schedule(self, rate: float, buffer: Optional[int] = None) -> Schedule:
        """Begins a schedule at `rate` scans per second: segments of arrays
        played back to back in one generation, with no scan between them,
        added before and while it plays. Returns the Schedule, a context
        manager:

            with outputs.schedule(100_000) as s:
                first = s.add(tone)                  # (k, n), volts
                s.add(silence, repeats=30_000)       # one scan, repeated
                s.add(probe, repeats=None)           # loops until the next
                s.start()
                ...
                s.add(tone)
            # returns once every segment has played
            print(first.onset_seconds)               # on aoquad.clock()

        `buffer` is the driver's buffer in scans; None lets the library
        choose about 0.5 s. A looping segment gives way at most one buffer
        and one pass after the next add. See Schedule and Segment."""
        begin = _library.function(self._lib, "aoquad_outputs_schedule_begin")
        rate = rate_of(rate)
        scans = buffer_of(buffer)
        schedule = Schedule(self, rate)
        self._begin(schedule, lambda handle: begin(handle, rate, scans), keep=schedule._kept)
        return schedule

    def play(self, signal: ArrayLike, rate: float, block: Optional[int] = None,
             progress: bool = False) -> None:
        """Plays `signal` on the outputs and returns when it has ended.

        signal:   a numpy array of shape (k, n), one row per output in the
                  order of `channels` (k of them: 4 for ao0:3, ao0 first), or
                  a sequence of k 1-D arrays of equal length n; for one
                  output a 1-D array of n too. Any real numeric dtype and
                  any strides, in volts. It is converted to contiguous
                  float64 (no copy when it already is). An array of shape
                  (n, k) is refused: pass signal.T.
        rate:     scans per second (a scan is one sample of each output).
        block:    scans the library hands to the driver at a time; None lets
                  it choose (about 0.1 s). All n scans are played as one
                  continuous generation, without gaps, whatever the block.
        progress: show a progress bar of the scans generated (needs tqdm).

        Ctrl+C (KeyboardInterrupt) aborts the playback, leaves the outputs
        at the last sample generated, and is raised again; so does any
        other exception on its way out. Raises DaqError with the driver's
        code and text when the driver refuses a value, the rate or the
        range, or the playback fails; InvalidArgumentError (also a
        ValueError) for fewer than 2 scans or a rate that is not a finite
        number. A driver warning is issued as a DaqWarning.
        """
        bar = _progress_bar() if progress else None
        with self._owning():
            playback = self.start(signal, rate, block)
            with _Progress(bar, playback.scans) as shown:
                shown.follow(playback)

    def play_blocks(self, blocks: Iterable[ArrayLike], rate: float,
                    progress: bool = False) -> None:
        """Streams the blocks of an iterable (a generator, say) at `rate` and
        returns when all of them have played; each block is a (k, n) array
        or k 1-D arrays (one per output), volts, of any length.

            def staircase():
                for k in range(100):                  # 10 s at 100,000 scans/s
                    yield np.full((4, 10_000), 0.01 * k)
            outputs.play_blocks(staircase(), 100_000)

        Ctrl+C, or an exception of the iterable, aborts the playback and is
        raised again. progress shows a bar of the scans generated (tqdm)."""
        bar = _progress_bar() if progress else None
        with self._owning():
            with self.stream(rate) as stream, _Progress(bar, None) as shown:
                for block in blocks:
                    stream.write(block)
                    shown.show(stream)
                stream.end()
                shown.follow(stream)

    @contextlib.contextmanager
    def _owning(self):
        """Aborts the playback started inside when an exception leaves, as
        early as it may land: also between a start and the wait for it."""
        before = self._playback
        try:
            yield
        except BaseException:
            started = self._playback
            if started is not None and started is not before:
                started._stop()
            raise

    def _release(self, playback: Playback) -> None:
        self._keep.pop(id(playback), None)
