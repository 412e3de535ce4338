"""Blocking calls of the library that Ctrl+C ends at once.

Python runs its SIGINT handler (which raises KeyboardInterrupt) only once a
call into the library has come back, and such a call may block for as long
as the buffer stays full. Rather than making every blocking call of short
slices, which costs CPU on every slice, the main thread's call lets the
signal module write each signal's number to a socket (signal.set_wakeup_fd)
while it blocks; a thread of the package's own waits on that socket and, on
SIGINT, aborts what the call waits for. The call returns, and Python raises
the KeyboardInterrupt at once.

Where the package cannot do that, calls come in short slices, between which
Python runs the handler: under a SIGINT handler of the program's own (what
it does is the program's affair), or a wakeup socket the program has set
itself (asyncio's, say)."""

from __future__ import annotations

import os
import signal
import socket
import threading
from typing import Callable, Optional, Tuple

try:  # the handler itself, without the enum that signal.getsignal makes of it
    from _signal import getsignal as _getsignal
except ImportError:  # pragma: no cover - an interpreter without it
    _getsignal = signal.getsignal

# The longest a call blocks while Ctrl+C ends it at once: other signals'
# handlers run between calls, within this.
LONG_SLICE = 1.0
# The slices where Ctrl+C is heard only between calls.
SHORT_SLICE = 0.02


class _Watcher:
    """The thread that hears the signals while a call blocks, and the
    socket the signal module writes their numbers to."""

    def __init__(self) -> None:
        self._heard, self._told = socket.socketpair()
        self._told.setblocking(False)  # as set_wakeup_fd needs it
        self.fileno = self._told.fileno()
        # What Ctrl+C calls, or None; set and read whole under the GIL.
        self.abort: Optional[Callable[[], object]] = None
        thread = threading.Thread(target=self._listen, name="aoquad Ctrl+C", daemon=True)
        thread.start()

    def close(self) -> None:
        self._heard.close()
        self._told.close()

    def _listen(self) -> None:
        sigint = int(signal.SIGINT)
        while True:
            try:
                numbers = self._heard.recv(64)
            except OSError:
                return
            if not numbers:
                return
            if sigint not in numbers:
                continue
            abort = self.abort
            if abort is not None:
                try:
                    abort()
                except Exception:  # pragma: no cover - the thread must go on hearing
                    pass


_watcher: Optional[_Watcher] = None
_watcher_lock = threading.Lock()


def _the_watcher() -> Optional[_Watcher]:
    """This process's watcher, made at the first use; None when no thread
    or socket can be had (then tried again at the next use)."""
    global _watcher
    watcher = _watcher
    if watcher is not None:
        return watcher
    with _watcher_lock:
        if _watcher is None:
            try:
                _watcher = _Watcher()
            except (OSError, RuntimeError):
                return None
        return _watcher


def _forget_the_watcher() -> None:
    """In a child made by fork, where the parent's thread does not run:
    its sockets (the child's copies) are closed, and a new one is made at
    the next use."""
    global _watcher, _watcher_lock
    if _watcher is not None:
        try:  # forked while a call of the parent's main thread blocked: not the child's
            previous = signal.set_wakeup_fd(-1)
            if previous not in (-1, _watcher.fileno):
                signal.set_wakeup_fd(previous)
        except (ValueError, OSError):
            pass
        _watcher.close()
    _watcher = None
    _watcher_lock = threading.Lock()


if hasattr(os, "register_at_fork"):
    os.register_at_fork(after_in_child=_forget_the_watcher)


def arm(abort: Callable[[], object]) -> Tuple[float, bool]:
    """Before the blocking calls of one operation: how long each call may
    block, and whether `disarm` must follow them. In the main thread with
    Python's own SIGINT handler, Ctrl+C from now on calls `abort` from
    another thread at once (it must make the blocked call return, as the
    library's abort of the playback does), and the calls may be long.
    Elsewhere they are long too, except where a SIGINT handler of the
    program's own must run between them: short. Plain functions rather
    than a context manager: this runs at every write."""
    if threading.get_ident() != threading.main_thread().ident:
        return LONG_SLICE, False  # no signal handler runs in this thread
    handler = _getsignal(signal.SIGINT)
    if handler is not signal.default_int_handler:
        return (SHORT_SLICE if callable(handler) else LONG_SLICE), False
    watcher = _watcher or _the_watcher()
    if watcher is None:
        return SHORT_SLICE, False
    try:
        previous = signal.set_wakeup_fd(watcher.fileno, warn_on_full_buffer=False)
    except (ValueError, OSError):
        return SHORT_SLICE, False
    if previous != -1:
        signal.set_wakeup_fd(previous)  # the program's own: left to it
        return SHORT_SLICE, False
    watcher.abort = abort
    return LONG_SLICE, True


def disarm() -> None:
    """After the calls of an operation that `arm` armed."""
    watcher = _watcher
    if watcher is not None:
        watcher.abort = None
    signal.set_wakeup_fd(-1)
