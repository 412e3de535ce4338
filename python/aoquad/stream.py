"""A stream: a playback whose scans the host writes while it plays
(Outputs.stream)."""

from __future__ import annotations

import ctypes
import threading
import time
from typing import TYPE_CHECKING, Optional

import numpy as np

from . import _library
from ._arguments import INT32_MAX, ArrayLike, channels_of, out_of_range, timeout_of
from .errors import ERROR_INVALID_ARGUMENT, ERROR_TIMED_OUT, TimedOutError, check, last_error
from .playback import EndedPlayback

if TYPE_CHECKING:
    from .outputs import Outputs

# The first call of a write hands over the whole block, so that the
# library checks its range at once (a value out of range refuses all of
# it); the calls after it, while the buffer is full, hand over at most this
# many scans, so that a long block is not checked over again at each slice.
_LATER_SCANS = 1 << 16

_FLOAT64 = np.dtype(np.float64)


def _addresses_of(block: ArrayLike, count: int):
    """The block as `count` float64 channels, its scans, and the address of
    each channel: a C-contiguous, aligned (count, n) array of native
    float64 as it is (the common case, checked cheaply: this runs at every
    write), anything else as channels_of makes it."""
    if (type(block) is np.ndarray and block.dtype == _FLOAT64 and block.ndim == 2
            and block.shape[0] == count and block.flags.c_contiguous and block.flags.aligned):
        scans = block.shape[1]
        base, step = block.ctypes.data, 8 * scans
        return block, scans, tuple(base + c * step for c in range(count))
    channels = channels_of(block, count, "block")
    return channels, len(channels[0]), tuple(channel.ctypes.data for channel in channels)


class Stream(EndedPlayback):
    """A continuous playback of the blocks written to it, begun by
    Outputs.stream(rate, buffer=None).

        with outputs.stream(rate) as stream:
            for block in blocks:          # each of shape (k, n), volts
                stream.write(block)       # blocks while the buffer is full
        # here every written scan has been played

    The generation starts once the buffer has been filled (or at end(), if
    fewer scans came). Leaving the `with` block normally ends the stream and
    waits until every written scan has played (Ctrl+C during that wait
    aborts it); leaving it by an exception aborts it. A host that writes too
    slowly makes the generation fail (the driver's underflow, -200290): the
    next write, or the final wait, raises DaqError with that code.

    As a Playback: wait(), abort(), done, generated, status. `written` is
    the number of scans the stream has taken so far. end() says that no
    more scans will come: the stream ends after the last scan written; it
    returns at once."""

    def __init__(self, outputs: "Outputs", rate: float):
        super().__init__(outputs, rate, _library.function(outputs._lib, "aoquad_outputs_stream_end"))
        self.written = 0
        self._write = _library.function(outputs._lib, "aoquad_outputs_stream_write_n")
        # Held by the thread whose write is under way.
        self._turn = threading.Lock()

    def write(self, block: ArrayLike, timeout: Optional[float] = None) -> None:
        """Appends `block` to the stream: a numpy array of shape (k, n) or
        k 1-D arrays of equal length (one per output), volts, as
        Outputs.play takes them.
        It is copied: the arrays may be reused as soon as write returns. A
        value outside the declared range refuses the whole block
        (InvalidArgumentError; nothing of it is taken, the stream goes on).

        Blocks while the buffer is full, at most `timeout` seconds (None:
        without limit; a negative timeout is refused); then raises
        TimedOutError whose `written` says how many of the block's scans
        were taken (the stream goes on: write the rest later). Writes from
        several threads take turns: each block goes into the stream whole,
        never mixed with another's, and a write that waits for its turn
        waits within its timeout. Ctrl+C while it blocks aborts the stream
        and is raised again. Raises DaqError once the generation has
        failed, with its status (the driver's -200290 for an underflow),
        and ERROR_NO_STREAM once the stream has ended: also after another
        playback has begun on the outputs, into which it never writes."""
        channels, scans, addresses = _addresses_of(block, len(self._outputs.channels))
        if timeout is not None:
            timeout = timeout_of(timeout)
        deadline = None if timeout is None else time.monotonic() + timeout
        self._interruptible(
            lambda most: self._write_whole(channels, scans, addresses, deadline, most, timeout))

    def _write_whole(self, channels, scans: int, addresses, deadline: Optional[float],
                     most: float, timeout: Optional[float]) -> None:
        """Takes the write's turn, then hands the block over: one write at
        a time, whole, so that another thread's block cannot come in between
        the calls of this one."""
        if not self._turn.acquire(False) and not self._take_turn(deadline, most):
            raise TimedOutError(
                ERROR_TIMED_OUT, f"Stream.write: another thread's write held the stream for "
                                 f"{timeout} s; 0 of the block's {scans} scans were taken",
                written=0)
        try:
            if scans > 0:
                self._hand_over(channels, scans, addresses, deadline, most, timeout)
        finally:
            self._turn.release()

    def _take_turn(self, deadline: Optional[float], most: float) -> bool:
        """Waits until no other thread writes, in waits of at most `most`
        seconds (Ctrl+C is heard between them), until `deadline`."""
        while True:
            left = most if deadline is None else min(most, deadline - time.monotonic())
            if left <= 0:
                return False
            if self._turn.acquire(timeout=left):
                return True

    def _hand_over(self, channels, scans: int, addresses, deadline: Optional[float],
                   most: float, timeout: Optional[float]) -> None:
        """Hands the block's scans to the library, in calls that block at
        most `most` seconds each, until `deadline`."""
        lib = self._outputs._lib
        taken = 0
        limit = INT32_MAX
        written = ctypes.c_int32()
        while True:
            self._refuse_if_replaced(
                "Stream.write: this stream has ended and another playback has begun on the "
                "outputs since; {} of the block's {} scans were taken", taken, scans)
            left = most
            if deadline is not None:
                left = max(0.0, min(most, deadline - time.monotonic()))
            offset = 8 * taken  # float64: scan k of a channel is 8 * k bytes on
            written.value = 0
            try:
                status = self._write(self._outputs._handle_value(),
                                     _library.channel_array([a + offset for a in addresses]),
                                     len(addresses), min(scans - taken, limit), left, written)
            finally:
                # Counted also when Ctrl+C's KeyboardInterrupt comes as the
                # call returns.
                taken += written.value
                self.written += written.value
            limit = _LATER_SCANS
            if status == 0 and taken >= scans:
                return
            if status == ERROR_TIMED_OUT:
                if deadline is not None and time.monotonic() >= deadline:
                    raise TimedOutError(
                        status, f"Stream.write: the buffer stayed full for {timeout} s; "
                                f"{taken} of the block's {scans} scans were taken",
                        written=taken)
                continue
            if status == ERROR_INVALID_ARGUMENT and taken == 0:
                raise out_of_range(channels, self._outputs.volts, self._outputs._names,
                                   last_error(lib))
            check(lib, status)
            if taken >= scans:
                return
