"""What a failure and a warning look like: a driver error raises DaqError
with the driver's code and text, a warning is issued as DaqWarning (here
turned into an error, as a careful lab script may want). The exit status
says whether the signal was played."""
import sys
import warnings

import numpy as np
import aoquad

warnings.simplefilter("error", aoquad.DaqWarning)    # no playback with a driver's remark
signal = np.zeros((4, 20_000))
signal[0] = 0.5 * np.sin(2 * np.pi * 50 * np.arange(20_000) / 10_000)
try:
    with aoquad.Outputs() as outputs:
        outputs.play(signal, 10_000)
except aoquad.InvalidArgumentError as error:          # refused before the driver was called
    sys.exit(f"not played: {error}")
except aoquad.DaqError as error:                      # the driver's code and explanation
    sys.exit(f"not played (status {error.code}): {error.text}")
except aoquad.DaqWarning as warning:                  # play aborted the playback first
    sys.exit(f"stopped on a warning (status {warning.code}): {warning.text}")
print("played")
