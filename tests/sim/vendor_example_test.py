"""Runs examples/vendor/play_waveform.py, the driver vendor's package playing
a waveform, on the simulated chassis through build/sim-driver/, and checks
its capture. The package is no dependency of ours: the test takes the
vendor's client beside the project (VENDOR_PYTHON_API) or an installed
nidaqmx, and reports itself skipped (exit status 77), saying why, where
there is neither."""
import importlib.util
import os
import subprocess
import sys
import tempfile

import numpy as np

SKIPPED = 77


def vendor_path():
    """The PYTHONPATH entries that bring in the vendor's client, or None."""
    folder = os.environ.get("VENDOR_PYTHON_API", "")
    if os.path.isdir(os.path.join(folder, "client", "nidaqmx")):
        return [os.path.join(folder, "stubs"), os.path.join(folder, "client")]
    return [] if importlib.util.find_spec("nidaqmx") is not None else None


def main() -> int:
    entries = vendor_path()
    if entries is None:
        print(f"skipped: the vendor's Python API is not beside the project "
              f"({os.environ.get('VENDOR_PYTHON_API') or 'no folder given'}) and nidaqmx is not installed")
        return SKIPPED
    from aoquad.wavfile import read_wav

    example, sim_driver = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        capture = os.path.join(folder, "capture.wav")
        python_path = os.pathsep.join(entries + [os.environ.get("PYTHONPATH", "")])
        environment = dict(os.environ, LD_LIBRARY_PATH=sim_driver, DAQMXSIM_CAPTURE=capture,
                           PYTHONPATH=python_path)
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
