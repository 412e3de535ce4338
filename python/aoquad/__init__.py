"""aoquad: play analog voltage signals on the four outputs of a cDAQ
analog-output module, through the aoquad library.

    import numpy as np, aoquad
    t = np.arange(100_000) / 100_000
    with aoquad.Outputs() as outputs:
        outputs.play([np.sin(2 * np.pi * 50 * t), 0 * t, 0 * t, 0 * t], rate=100_000)

`python3 -m aoquad plot CAPTURE.wav -o PICTURE.png` draws what the
simulated chassis captured.
"""

__version__ = "1.0.0"
