"""What the library says about the driver it uses."""

import ctypes

from . import _library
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
