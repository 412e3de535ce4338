"""aoquad: play analog voltage signals on the analog outputs of a cDAQ
chassis (the four ao0:3 of the module in slot 1, or any list of channels)
through the aoquad library.

    import numpy as np
    import aoquad

    rate = 100_000
    t = np.arange(2 * rate) / rate
    signal = np.zeros((4, t.size))
    signal[0] = 0.5 * np.sin(2 * np.pi * 50 * t)
    with aoquad.Outputs() as outputs:
        outputs.play(signal, rate)       # 2 s on ao0; Ctrl+C stops it
        outputs.set([0, 0, 0, 0])

        # A waveform repeated until stopped, as a function generator does:
        period = np.zeros((4, 1000))
        period[1] = np.sin(2 * np.pi * np.arange(1000) / 1000)   # 100 Hz on ao1
        looping = outputs.loop(period, rate)       # returns at once
        looping.wait(timeout=3.0)                  # the program goes on
        looping.abort()

        # A signal written while it plays, block by block:
        with outputs.stream(rate) as stream:
            for k in range(20):
                stream.write(np.full((4, 10_000), 0.05 * k))   # 0.1 s each
        # here every written scan has been played

    # Two channels of the module in slot 2, started by an edge on PFI0,
    # back at 0 V once the playback has ended:
    with aoquad.Outputs(channels="cDAQ1Mod2/ao0:1") as pair:
        pair.configure(start_trigger="/cDAQ1/PFI0", after_playback="zero")
        pair.play(signal[:2], rate)

Outputs.start() plays in the background and returns a Playback to wait
for or abort; Outputs.play_blocks() streams the blocks of a generator;
Outputs.schedule() plays segments back to back in one generation and says
when each began, on aoquad.clock().
aoquad.devices() lists the devices the driver knows. Failures raise
DaqError (with the driver's code and text), driver warnings are issued as
DaqWarning. The library is found as load_library() says.
`python3 -m aoquad plot CAPTURE.wav -o PICTURE.png` draws what the
simulated chassis captured.
"""

from ._library import LibraryNotFoundError, MissingFunctionError, library_path, load_library
from .errors import (ERROR_ABORTED, ERROR_BUSY, ERROR_DRIVER_MISSING, ERROR_INVALID_ARGUMENT,
                     ERROR_INVALID_HANDLE, ERROR_NO_STREAM, ERROR_OUT_OF_MEMORY, ERROR_TIMED_OUT,
                     DaqError, DaqWarning, DriverMissingError, InvalidArgumentError,
                     TimedOutError)
from .info import Device, clock, devices, driver_info, library_version, status_text
from .outputs import Outputs
from .playback import Playback
from .schedule import Schedule, Segment
from .stream import Stream

__version__ = "1.3.0"

__all__ = [
    "Outputs", "Playback", "Stream", "Schedule", "Segment", "clock", "DaqError", "DaqWarning", "InvalidArgumentError",
    "TimedOutError", "DriverMissingError", "LibraryNotFoundError", "MissingFunctionError",
    "driver_info", "devices", "Device", "library_version", "status_text", "load_library",
    "library_path",
    "ERROR_INVALID_ARGUMENT", "ERROR_INVALID_HANDLE", "ERROR_BUSY", "ERROR_TIMED_OUT",
    "ERROR_OUT_OF_MEMORY", "ERROR_DRIVER_MISSING", "ERROR_ABORTED", "ERROR_NO_STREAM",
    "__version__",
]
