"""Errors and warnings of the aoquad library, from its status codes: a
negative status raises DaqError (or one of its subclasses for the library's
own codes), a positive one, a driver warning, issues DaqWarning."""

from __future__ import annotations

import ctypes
import warnings
from typing import Optional

# The library's own status codes (AOQUAD_ERROR_... in aoquad_host.h).
ERROR_INVALID_ARGUMENT = -1000001
ERROR_INVALID_HANDLE = -1000002
ERROR_BUSY = -1000003
ERROR_TIMED_OUT = -1000004
ERROR_OUT_OF_MEMORY = -1000005
ERROR_DRIVER_MISSING = -1000006
ERROR_ABORTED = -1000007
ERROR_NO_STREAM = -1000008

# The driver's codes that the package reacts to, by the names of the
# library's header of them (src/driver/daqmx_status.h).
# The generation stopped: the host's scans came too late (an underflow),
# and the driver never generates a scan twice; also how a stream ends
# above time scale 0 on the simulated chassis, after its last scan.
DAQMX_STATUS_RAN_DRY = -200290


class DaqError(Exception):
    """A failure of the library or the driver.

    `code` is the status: the driver's own (negative) error code, or one of
    the library's ERROR_... codes. `text` is what the library was doing,
    followed by the driver's explanation when there is one."""

    def __init__(self, code: int, text: str):
        super().__init__(text or f"status {code}")
        self.code = code
        self.text = text


class InvalidArgumentError(DaqError, ValueError, TypeError):
    """An argument the library refuses before it calls the driver: a value
    out of its range (a ValueError) or of the wrong kind, such as a count
    that is no whole number (a TypeError)."""


class TimedOutError(DaqError, TimeoutError):
    """The operation did not end within its timeout. For Stream.write,
    `written` is how many scans of the block were taken before it gave up
    (the stream goes on); None otherwise."""

    def __init__(self, code: int, text: str, written: Optional[int] = None):
        super().__init__(code, text)
        self.written = written


class DriverMissingError(DaqError):
    """The driver library, or a function of it, cannot be loaded."""


class DaqWarning(UserWarning):
    """A driver warning: the operation succeeded, with a remark."""

    def __init__(self, code: int, text: str):
        super().__init__(text or f"status {code}")
        self.code = code
        self.text = text


_SUBCLASSES = {
    ERROR_INVALID_ARGUMENT: InvalidArgumentError,
    ERROR_TIMED_OUT: TimedOutError,
    ERROR_DRIVER_MISSING: DriverMissingError,
}


def last_error(library: ctypes.CDLL) -> str:
    """The calling thread's last failure or warning text."""
    text = ctypes.create_string_buffer(4096)
    library.aoquad_last_error(text, len(text))
    return text.value.decode("utf-8", "replace").strip()


def error_from(status: int, text: str) -> DaqError:
    return _SUBCLASSES.get(status, DaqError)(status, text)


def error_for(library: ctypes.CDLL, status: int) -> DaqError:
    """The error of a status that the calling thread's last call returned."""
    return error_from(status, last_error(library))


def check(library: ctypes.CDLL, status: int, stacklevel: int = 3) -> int:
    """Raises for a negative status, warns for a positive one, returns it.
    Must run on the thread that made the call, before any other call of
    the library: the text is the thread's last."""
    if status < 0:
        raise error_for(library, status)
    if status > 0:
        warnings.warn(DaqWarning(status, last_error(library)), stacklevel=stacklevel)
    return status
