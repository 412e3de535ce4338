"""What the library says about itself, the driver it uses, the devices the
driver knows and the status codes."""

import ctypes
from typing import List, NamedTuple, Tuple

from . import _library
from ._arguments import refuse
from .errors import ERROR_DRIVER_MISSING, ERROR_INVALID_ARGUMENT, check


def driver_info() -> str:
    """Which driver is in use (simulated or the vendor's), the file it was
    loaded from, its version, and the product type of the device of the
    most recently opened Outputs: one "name: value" line each.

    On a PC without the driver it returns the same text with a last line
    "not loaded:" that says which file was looked for and why it could not
    be loaded, so that it is the check to run first on a lab PC."""
    library = _library.load_library()
    text = ctypes.create_string_buffer(4096)
    status = library.aoquad_driver_info(text, len(text))
    if status != ERROR_DRIVER_MISSING:
        check(library, status)
    return text.value.decode("utf-8", "replace")


def library_version() -> Tuple[int, int, int]:
    """The version of the library that is loaded, (major, minor, patch), as
    semantic versioning numbers it: the package's own is __version__."""
    library = _library.load_library()
    numbers = [ctypes.c_int32() for _ in range(3)]
    check(library, _library.function(library, "aoquad_version")(
        *(ctypes.byref(n) for n in numbers)))
    return tuple(n.value for n in numbers)


def status_text(code: int) -> str:
    """One line for any status code: "success" for 0, each of the library's
    ERROR_ codes, and a driver's code by the driver's own text (when the
    driver can be loaded), else "driver status N"."""
    library = _library.load_library()
    if isinstance(code, bool) or not isinstance(code, int) or not -2**31 <= code < 2**31:
        raise refuse(f"a status code is a whole number of 32 bits, not {code!r}")
    text = ctypes.create_string_buffer(4096)
    check(library, _library.function(library, "aoquad_status_text")(code, text, len(text)))
    return text.value.decode("utf-8", "replace")


# Room for the text at first, and the most it is given: a few hundred
# devices of sixteen outputs each take well under the first.
_FIRST_SIZE = 1 << 16
_MOST_SIZE = 1 << 26


class Device(NamedTuple):
    """A device the driver knows.

    name:     its name, as the driver and Outputs(device=...) take it
              ("cDAQ1", or a module's, "cDAQ1Mod1")
    product:  its product type ("cDAQ-9178", "NI 9263")
    channels: its analog outputs as the driver names them
              ("cDAQ1Mod1/ao0", ...), in the driver's order; () for a
              chassis or a device without analog outputs"""
    name: str
    product: str
    channels: Tuple[str, ...]


def devices() -> List[Device]:
    """Every device the driver knows, in the driver's order ([] when it
    knows none). Raises DriverMissingError without the driver, DaqError
    when the driver cannot tell."""
    library = _library.load_library()
    listing = _library.function(library, "aoquad_devices")
    listing.argtypes = [ctypes.c_char_p, ctypes.c_int32]
    listing.restype = ctypes.c_int32
    size = _FIRST_SIZE
    while True:
        text = ctypes.create_string_buffer(size)
        status = listing(text, size)
        # A text cut short: the buffer was too small for it.
        if status != ERROR_INVALID_ARGUMENT or len(text.value) < size - 1 or size >= _MOST_SIZE:
            break
        size *= 4
    check(library, status)
    found = []
    for line in text.value.decode("utf-8", "replace").splitlines():
        name, product, channels = line.split("\t")
        found.append(Device(name, product,
                            tuple(c.strip() for c in channels.split(",") if c.strip())))
    return found


def clock() -> float:
    """The library's clock, in seconds: monotonic (CLOCK_MONOTONIC on Linux,
    the performance counter on Windows), from an arbitrary start. The start
    times of playbacks and the onsets of a schedule's segments are on it,
    so that a program compares its own events (a key press) with them."""
    library = _library.load_library()
    return _library.function(library, "aoquad_clock")()
