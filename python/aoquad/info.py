"""What the library says about itself, the driver it uses and its status
codes."""

import ctypes
from typing import Tuple

from . import _library
from ._arguments import refuse
from .errors import ERROR_DRIVER_MISSING, check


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
