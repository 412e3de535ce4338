"""A Windows build's wheel: its name and tags are those of its bitness
(win_amd64 or win32), it carries the library (and, for the simulated
chassis, the simulator) in the package's folder as DLLs of that bitness,
and under wine a host that loads the wheel's library as ctypes does, by
its path from another folder, opens the outputs: on the simulated chassis
that the library finds beside itself, or, built for the real driver, fails
with the library's "driver missing".

usage: wheel_check.py WHEEL BITS simulated|nidaqmx WORK_DIR HOST RUNNER [RUNNER_ARG...]"""
import os
import shutil
import struct
import subprocess
import sys
import zipfile
from pathlib import Path

wheel, bits, driver, work, host = Path(sys.argv[1]), sys.argv[2], sys.argv[3], Path(sys.argv[4]), \
    sys.argv[5]
runner = sys.argv[6:]
platform = {"64": "win_amd64", "32": "win32"}[bits]
machine = {"64": 0x8664, "32": 0x14C}[bits]


def fail(what):
    sys.exit(f"{wheel.name}: {what}")


name = "aoquad_sim" if driver == "simulated" else "aoquad"
if not wheel.name.startswith(f"{name}-") or not wheel.name.endswith(f"-py3-none-{platform}.whl"):
    fail(f"not the wheel of a {bits}-bit {driver} build")
with zipfile.ZipFile(wheel) as archive:
    names = set(archive.namelist())
    info = next(n for n in names if n.endswith(".dist-info/WHEEL"))
    tags = [line for line in archive.read(info).decode().splitlines() if line.startswith("Tag:")]
    if tags != [f"Tag: py3-none-{platform}"]:
        fail(f"tagged {tags}")
    dlls = {"aoquad/aoquad.dll"} | ({"aoquad/daqmxsim.dll"} if driver == "simulated" else set())
    carried = {n for n in names if n.endswith((".dll", ".so", ".so.1", ".dylib"))}
    if carried != dlls:
        fail(f"carries {sorted(carried)}, not {sorted(dlls)}")
    for dll in dlls:
        image = archive.read(dll)
        pe = struct.unpack_from("<I", image, 0x3C)[0]
        if image[pe:pe + 4] != b"PE\0\0" or struct.unpack_from("<H", image, pe + 4)[0] != machine:
            fail(f"{dll} is no {bits}-bit DLL")
    shutil.rmtree(work, ignore_errors=True)
    archive.extractall(work / "site-packages")

elsewhere = work / "elsewhere"
elsewhere.mkdir()
shutil.copy(host, elsewhere)
# A full Windows path, as ctypes hands it over: wine's drive Z: is the root.
library = "Z:" + str(work / "site-packages" / "aoquad" / "aoquad.dll").replace("/", "\\")
env = {k: v for k, v in os.environ.items() if not k.startswith("DAQMXSIM_")}
env["DAQMXSIM_TIME_SCALE"] = "0"
run = subprocess.run([*runner, str(elsewhere / Path(host).name), library], cwd=elsewhere,
                     env=env, capture_output=True, text=True, timeout=120)
said = run.stdout.replace("\r\n", "\n")
if driver == "simulated":
    expected = run.returncode == 0 and said.startswith("open: 0\n") and "daqmxsim.dll" in said
else:
    expected = run.returncode == 0 and said.startswith("open: -1000006\n") and "nicaiu.dll" in said
if not expected:
    fail(f"its library under wine said (exit {run.returncode}):\n{said}{run.stderr}")
print(f"{wheel.name}: {bits}-bit DLLs, tagged {platform}, and its library loads "
      + ("its simulator beside it" if driver == "simulated" else "and names the missing driver"))
