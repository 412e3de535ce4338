"""What the library says about the driver it uses."""

import ctypes

from . import _library
from .errors import check


def driver_info() -> str:
    """Which driver is in use (simulated or the vendor's), the file it was
    loaded from, its version, and the product type of the device of the
    most recently opened Outputs: one "name: value" line each."""
    library = _library.load_library()
    text = ctypes.create_string_buffer(4096)
    check(library, library.aoquad_driver_info(text, len(text)))
    return text.value.decode("utf-8", "replace")
