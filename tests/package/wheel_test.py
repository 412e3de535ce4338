"""The build's wheel as a user installs it: `pip install` into a fresh
virtual environment (with the system's site packages, for numpy) is the
whole installation. From a folder outside the source tree, with no aoquad
variable and no PYTHONPATH, the package then finds the library it carries:
the simulated wheel plays on its simulated chassis (and its capture holds
what was played), the lab wheel says that the driver is missing.

usage: wheel_test.py PYTHON WHEEL WORK_DIR simulated|nidaqmx"""
import os
import shutil
import subprocess
import sys
import zipfile
from pathlib import Path

python, wheel, work, driver = sys.argv[1], Path(sys.argv[2]), Path(sys.argv[3]), sys.argv[4]

PLAY = """
import os
import numpy as np
import aoquad
from aoquad.wavfile import read_wav
signal = np.stack([np.linspace(-1, 1, 1000), np.zeros(1000), np.full(1000, 0.5),
                   np.linspace(1, -1, 1000)])
with aoquad.Outputs() as outputs:
    outputs.play(signal, 1000)
    print(aoquad.driver_info())
print("library:", aoquad.library_path())
print("captured:", np.array_equal(read_wav(os.environ["DAQMXSIM_CAPTURE"]).samples, signal.T))
"""

REPORT = """
import aoquad
print(aoquad.driver_info())
print("library:", aoquad.library_path())
try:
    aoquad.Outputs()
except aoquad.DriverMissingError as error:
    print("open:", error.code, error.text.splitlines()[0])
"""


def fail(what, run=None):
    details = f"\n{run.stdout}\n{run.stderr}" if run is not None else ""
    sys.exit(f"wheel test: {what}{details}")


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        fail(f"{' '.join(map(str, command))} exited {result.returncode}", result)
    return result


shutil.rmtree(work, ignore_errors=True)
work.mkdir(parents=True)
names = zipfile.ZipFile(wheel).namelist()
carried = {"aoquad/libaoquad.so.1", "aoquad/libdaqmxsim.so"} & set(names)
expected = {"aoquad/libaoquad.so.1"} | ({"aoquad/libdaqmxsim.so"} if driver == "simulated" else set())
if carried != expected:
    fail(f"{wheel.name} carries {sorted(carried)}, not {sorted(expected)}")

env_dir = work / "venv"
run([python, "-m", "venv", "--system-site-packages", str(env_dir)])
# --no-index: nothing is downloaded; numpy comes from the system.
run([env_dir / "bin" / "pip", "install", "--no-index", "--quiet", str(wheel)])

elsewhere = work / "elsewhere"
elsewhere.mkdir()
environment = {k: v for k, v in os.environ.items()
               if not k.startswith(("AOQUAD_", "DAQMXSIM_", "PYTHON", "LD_LIBRARY_PATH"))}
environment.update(DAQMXSIM_TIME_SCALE="0", DAQMXSIM_CAPTURE=str(work / "capture.wav"))
result = run([env_dir / "bin" / "python", "-c", PLAY if driver == "simulated" else REPORT],
             cwd=elsewhere, env=environment)
lines = result.stdout.splitlines()
site = next((env_dir / "lib").glob("python3*")) / "site-packages" / "aoquad"
expect = [f"library: {site / 'libaoquad.so.1'}"]
if driver == "simulated":
    expect += ["driver: simulated chassis (aoquad's stand-in for NI-DAQmx)",
               f"file: {site / 'libdaqmxsim.so'}",
               "device: cDAQ1 (cDAQ-9181, simulated), module cDAQ1Mod1 (NI 9263, simulated)",
               "captured: True"]
else:
    expect += ["driver: NI-DAQmx", "file: libnidaqmx.so.1"]
missing = [line for line in expect if line not in lines]
if missing:
    fail(f"the installed wheel did not print {missing}", result)
if driver != "simulated":
    said = [line for line in lines if line.startswith(("not loaded:", "open:"))]
    if len(said) != 2 or not said[0].startswith("not loaded: The driver library libnidaqmx.so.1 "
                                                 "cannot be loaded") \
            or not said[1].startswith("open: -1000006 aoquad_outputs_open: "):
        fail("the lab wheel did not report the missing driver", result)
print(f"{wheel.name}: installed into a fresh environment, and "
      + ("plays on the simulated chassis" if driver == "simulated" else "reports the missing driver"))
