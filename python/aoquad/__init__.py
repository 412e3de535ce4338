"""aoquad: play analog voltage signals on the four outputs ao0:3 of a cDAQ
analog-output module through the aoquad library.

    import numpy as np
    import aoquad

    rate = 100_000
    t = np.arange(2 * rate) / rate
    signal = np.zeros((4, t.size))
    signal[0] = 0.5 * np.sin(2 * np.pi * 50 * t)
    with aoquad.Outputs() as outputs:
        outputs.play(signal, rate)       # 2 s on ao0; Ctrl+C stops it
        outputs.set([0, 0, 0, 0])

Outputs.start() plays in the background and returns a Playback to wait
for or abort. Failures raise DaqError (with the driver's code and text),
driver warnings are issued as DaqWarning. The library is found as
load_library() says. `python3 -m aoquad plot CAPTURE.wav -o PICTURE.png`
draws what the simulated chassis captured.
"""

from ._library import LibraryNotFoundError, library_path, load_library
from .errors import (ERROR_ABORTED, ERROR_BUSY, ERROR_DRIVER_MISSING, ERROR_INVALID_ARGUMENT,
                     ERROR_NO_STREAM,
                     ERROR_INVALID_HANDLE, ERROR_OUT_OF_MEMORY, ERROR_TIMED_OUT, DaqError,
                     DaqWarning, DriverMissingError, InvalidArgumentError, TimedOutError)
from .info import driver_info
from .outputs import Outputs, Playback

__version__ = "1.0.0"

__all__ = [
    "Outputs", "Playback", "DaqError", "DaqWarning", "InvalidArgumentError", "TimedOutError",
    "DriverMissingError", "LibraryNotFoundError", "driver_info", "load_library", "library_path",
    "ERROR_INVALID_ARGUMENT", "ERROR_INVALID_HANDLE", "ERROR_BUSY", "ERROR_TIMED_OUT",
    "ERROR_OUT_OF_MEMORY", "ERROR_DRIVER_MISSING", "ERROR_ABORTED", "ERROR_NO_STREAM",
    "__version__",
]
