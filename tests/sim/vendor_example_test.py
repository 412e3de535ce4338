"""Runs examples/vendor/play_waveform.py, the driver vendor's package playing
a waveform, on the simulated chassis through build/sim-driver/, and checks
its capture. The package is no dependency of ours: without it the test
reports itself skipped (exit status 77)."""
import importlib.util
import os
import subprocess
import sys
import tempfile

import numpy as np

SKIPPED = 77


def main() -> int:
    if importlib.util.find_spec("nidaqmx") is None:
        print("the nidaqmx package is not installed: skipped")
        return SKIPPED
    from aoquad.wavfile import read_wav

    example, sim_driver = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        capture = os.path.join(folder, "capture.wav")
        environment = dict(os.environ, LD_LIBRARY_PATH=sim_driver, DAQMXSIM_CAPTURE=capture)
        subprocess.run([sys.executable, example], env=environment, check=True)
        wav = read_wav(capture)
        expected = np.tile(np.sin(2 * np.pi * np.arange(1000) / 1000), (4, 1)).T
        if wav.rate != 10000 or not np.array_equal(np.asarray(wav.samples), expected):
            print(f"the capture differs: {wav.rate} S/s, {wav.samples.shape}")
            return 1
    print("captured bit for bit")
    return 0


if __name__ == "__main__":
    sys.exit(main())
