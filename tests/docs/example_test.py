"""Runs one of the documentation's examples as a reader would, on the
simulated chassis, and checks what it played (the capture and timeline)
and how it ended.

The examples name their files as seen from the source tree's root
(./build/bin/..., examples/...): each runs in a scratch folder that holds
`examples` and a `build` folder with this build's `bin` and `example.wav`
as links, and nothing else, so that whatever an example leaves behind
shows.

usage: example_test.py CASE [PROGRAM]
  with AOQUAD_SOURCE_DIR and AOQUAD_BUILD_DIR in the environment
"""
import os
import pathlib
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SOURCE = pathlib.Path(os.environ["AOQUAD_SOURCE_DIR"])
BUILD = pathlib.Path(os.environ["AOQUAD_BUILD_DIR"])
sys.path.insert(0, str(SOURCE / "python"))
from aoquad.timeline import read_timeline  # noqa: E402
from aoquad.wavfile import read_wav  # noqa: E402

START_FAILS = "DAQmxStartTask=-200018"
# The first generation ends half way with an underflow.
PLAYBACK_FAILS = "done#1@20000=-200290"


class Scratch:
    def __init__(self, whole_build=False):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="aoquad-example-"))
        self.work = self.root / "work"
        self.work.mkdir()
        if whole_build:
            (self.work / "build").symlink_to(BUILD, target_is_directory=True)
        else:
            (self.work / "build").mkdir()
            for name in ("bin", "example.wav"):
                (self.work / "build" / name).symlink_to(BUILD / name)
        (self.work / "examples").symlink_to(SOURCE / "examples", target_is_directory=True)
        self.capture = self.root / "capture.wav"
        self.timeline = self.root / "timeline.csv"
        self.trace = self.root / "trace.txt"

    def environment(self, scale="0", fail=None, record=True, **extra):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("DAQMXSIM_", "AOQUAD_"))}
        env.update(DAQMXSIM_TIME_SCALE=scale, DAQMXSIM_TRACE=str(self.trace),
                   PYTHONDONTWRITEBYTECODE="1", **extra)
        if record:
            env.update(DAQMXSIM_CAPTURE=str(self.capture), DAQMXSIM_TIMELINE=str(self.timeline))
        if fail:
            env["DAQMXSIM_FAIL"] = fail
        return env

    def run(self, command, timeout=120, **env):
        return subprocess.run(command, cwd=self.work, env=self.environment(**env),
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=timeout)

    def start(self, command, **env):
        return subprocess.Popen(command, cwd=self.work, env=self.environment(**env),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)

    def generations(self):
        return read_timeline(self.timeline) if self.timeline.exists() else []

    def left_behind(self):
        """What the example made outside build/."""
        return sorted(p.name for p in self.work.iterdir() if p.name not in ("build", "examples"))

    def built(self, name):
        return self.work / "build" / name

    def clean(self):
        shutil.rmtree(self.root, ignore_errors=True)


def expect(condition, what, result=None):
    if not condition:
        detail = ""
        if result is not None:
            detail = f"\n  exit {result.returncode}\n  stdout: {result.stdout}\n  stderr: {result.stderr}"
        raise AssertionError(what + detail)


def expect_exit(result, code):
    expect(result.returncode == code, f"expected exit status {code}", result)


def expect_played(scratch, scans, channels_with_signal=4):
    """One gapless generation of `scans`, with a signal on the first outputs
    and 0 V on the others."""
    rows = scratch.generations()
    expect(len(rows) == 1 and rows[0].scans == scans and rows[0].status == 0,
           f"expected one whole generation of {scans} scans, timeline: {rows}")
    samples = read_wav(scratch.capture).samples
    expect(samples.shape == (scans, 4), f"capture holds {samples.shape}")
    for c in range(4):
        peak = abs(samples[:, c]).max()
        if c < channels_with_signal:
            expect(0.4 < peak <= 0.5, f"output {c} peaks at {peak} V")
        else:
            expect(peak == 0, f"output {c} should hold 0 V, peaks at {peak} V")


def expect_failures_reported(scratch, program):
    """A failed start and a playback that fails half way both end in exit
    status 1 with the driver's code on stderr."""
    for fail, code in ((START_FAILS, "-200018"), (PLAYBACK_FAILS, "-200290")):
        result = scratch.run(program, fail=fail)
        expect_exit(result, 1)
        expect(code in result.stderr, f"the failure {code} is not reported", result)


def interrupt_when_playing(scratch, command, total):
    """Starts command in real time, sends SIGINT once it says it plays, and
    returns its result after checking that the playback was cut short."""
    process = scratch.start(command, scale="1")
    deadline = time.monotonic() + 60
    line = ""
    while "playing" not in line and time.monotonic() < deadline:
        ready, _, _ = select.select([process.stdout], [], [], 1.0)
        if ready:
            line = process.stdout.readline()
            if not line:
                break
    expect("playing" in line, "the example never said that it plays")
    process.send_signal(signal.SIGINT)
    out, err = process.communicate(timeout=60)
    result = subprocess.CompletedProcess(command, process.returncode, line + out, err)
    rows = scratch.generations()
    expect(len(rows) == 1 and rows[0].scans < total,
           f"the playback should have been cut short, timeline: {rows}", result)
    return result


def c_quick_start(scratch, program):
    expect_exit(scratch.run([program]), 0)
    expect_played(scratch, 100000, channels_with_signal=1)
    expect_failures_reported(scratch, [program])


def c_host_playback(scratch, program):
    result = scratch.run([program])
    expect_exit(result, 0)
    expect_played(scratch, 200000)
    expect_failures_reported(scratch, [program])


def c_stop_on_ctrl_c(scratch, program):
    result = interrupt_when_playing(scratch, [program], 3000000)
    expect_exit(result, 130)
    expect(" of 3000000 scans played" in result.stdout, "no count of scans played", result)
    scratch.timeline.unlink()
    result = scratch.run([program], fail=START_FAILS)
    expect_exit(result, 1)
    expect("-200018" in result.stderr, "the failure is not reported", result)


def c_build_quick_start(scratch, _):
    home = scratch.root / "home"
    home.mkdir()
    before = sorted(os.listdir(SOURCE / "examples" / "c"))
    result = scratch.run(["bash", "examples/c/build_quick_start.sh"], HOME=str(home))
    expect_exit(result, 0)
    expect_played(scratch, 100000, channels_with_signal=1)
    expect(scratch.left_behind() == [], f"left in the source tree: {scratch.left_behind()}")
    expect(sorted(os.listdir(SOURCE / "examples" / "c")) == before, "files added to examples/c")
    expect((home / "aoquad" / "lib" / "pkgconfig" / "aoquad.pc").is_file(), "nothing installed")


def python_package_environment():
    return dict(PYTHONPATH=str(SOURCE / "python"), AOQUAD_LIBRARY=os.environ["AOQUAD_LIBRARY"])


def python_quick_start(scratch, _):
    result = scratch.run([sys.executable, "examples/python/quick_start.py"],
                         **python_package_environment())
    expect_exit(result, 0)
    # Reported while the outputs are open: the device played on, not "none open".
    expect("device: cDAQ1 (cDAQ-9181, simulated)" in result.stdout, "the device not reported",
           result)
    expect_played(scratch, 200000, channels_with_signal=1)


def python_ctypes_host(scratch, _):
    command = [sys.executable, "examples/python/ctypes_host.py"]
    expect_exit(scratch.run(command), 0)
    expect_played(scratch, 1000000)
    scratch.timeline.unlink()
    result = interrupt_when_playing(scratch, command, 1000000)
    # Python ends an uncaught KeyboardInterrupt by the signal itself.
    expect(result.returncode in (-signal.SIGINT, 128 + signal.SIGINT),
           "Ctrl+C must end the program as interrupted", result)
    expect("KeyboardInterrupt" in result.stderr, "KeyboardInterrupt not raised again", result)
    result = scratch.run(command, fail=START_FAILS)
    expect(result.returncode == 1 and "-200018" in result.stderr, "a failed start must raise", result)


def sh_quick_start(scratch, _):
    result = scratch.run(["bash", "examples/sh/quick_start.sh"])
    expect_exit(result, 0)
    expect("usage: aoquad-run" in result.stdout and "resPlay:      0" in result.stdout,
           "the usage and the console test's result", result)
    # Each program starts the capture and the timeline anew; the trace goes on.
    trace = scratch.trace.read_text().splitlines()
    # aoquad-run play streams (a continuous generation); the console test plays
    # a finite one.
    clocks = [re.match(r'DAQmxCfgSampClkTiming\(#1, "", (\S+), 10280, (\d+), \d+\)', line).groups()
              for line in trace if line.startswith("DAQmxCfgSampClkTiming(")]
    expect(clocks == [("10000", "10123"), ("5000", "10123"), ("10", "10178")],
           f"two playbacks of the stimulus and the test signal: {clocks}")
    # The streamed playbacks end by a stop once every scan is out; the console
    # test's finite generation ends with its done event.
    expect(trace.count("done(#1, 0)") == 1 and not any(" = -" in line for line in trace),
           "every generation ended well")
    expect(scratch.left_behind() == [], f"left in the source tree: {scratch.left_behind()}")


def c_console_listing(scratch, program):
    result = scratch.run([program])
    expect_exit(result, 0)
    # 0.5 sin(i * 6.2831852 / 10): all ten values; the sixth is just above 0.
    expect(result.stdout == "[+0.000, +0.294, +0.476, +0.476, +0.294, "
                            "...+0.000, -0.294, -0.476, -0.476, -0.294] (10 samples)\n",
           "the listing", result)


def python_console_ctypes(scratch, _):
    result = scratch.run([sys.executable, "examples/python/console_ctypes.py"])
    expect_exit(result, 0)
    expect("resPlay" not in result.stdout and "checking >>> after buffering" in result.stdout,
           "the library's own progress lines", result)
    trace = scratch.trace.read_text()
    expect("DAQmxWriteAnalogF64(#2, 1, 1, 10, 1, [0.1, 0.2, 0.3, 0.4], NULL, NULL) = 0" in trace
           and "DAQmxClearTask(#2) = 0" in trace, "the single-point writes and the close")
    expect(read_wav(scratch.capture).frames == 100, "the block of 100 scans")


def sh_console_routines(scratch, _):
    result = scratch.run(["bash", "examples/sh/console_routines.sh"], scale="1", record=False)
    expect_exit(result, 0)
    expect(result.stdout.count("resPlay:      0") == 2, "testSignal and testSinus played", result)
    expect("usage: aoquad-run" in result.stdout, "the usage", result)
    trace = scratch.trace.read_text()
    expect("DAQmxWriteAnalogF64(#1, 1, 1, 10, 1, [0.1, 0.1, 0.1, 0.1], NULL, NULL) = 0" in trace,
           "the pulse of testPTP")
    expect(trace.count("DAQmxWriteAnalogF64(#1, 2000000, ") == 3, "testSinus's three blocks")


def sh_trace_and_fault(scratch, _):
    result = scratch.run(["bash", "examples/sh/trace_and_fault.sh"], record=False)
    expect_exit(result, 0)
    expect("DAQmx Error:" in result.stdout and "resPlay:      1" in result.stdout
           and "exit status 0" in result.stdout, "the failed playback and its exit status", result)
    expect("DAQmxStartTask(#1) = -200018" in result.stdout, "the trace's refused start", result)
    expect(scratch.left_behind() == [], f"left in the source tree: {scratch.left_behind()}")


def sh_capture(scratch, _):
    result = scratch.run(["bash", "examples/sh/capture.sh"], record=False)
    expect_exit(result, 0)
    capture = read_wav(scratch.built("capture.wav"))
    expect(capture.samples.shape == (20000, 4) and capture.rate == 10000, "the capture")
    rows = read_timeline(scratch.built("timeline.csv"))
    expect(len(rows) == 1 and rows[0].scans == 20000, f"one generation: {rows}")
    expect("Sample Rate    : 10000" in result.stdout and "task,start,end,scans,status" in result.stdout,
           "sox's and the timeline's lines", result)


def sh_networked_chassis(scratch, _):
    started = time.monotonic()
    result = scratch.run(["bash", "examples/sh/networked_chassis.sh"], scale="1", record=False)
    took = time.monotonic() - started
    expect_exit(result, 0)
    expect("exit status 0" in result.stdout and "task,start,end,scans,status" in result.stdout,
           "the exit status and the timeline", result)
    rows = read_timeline(scratch.built("timeline.csv"))
    expect(len(rows) == 1 and rows[0].scans == 20000 and rows[0].start >= 2.0,
           f"one whole generation, begun after the slow start: {rows}")
    # The start's 2 s, then the stimulus's 2 s in real time.
    expect(took >= 4.0, f"the example took {took:.2f} s")
    expect("DAQmxStartTask(#1) = 0" in scratch.trace.read_text(), "the slow start succeeds")
    expect(scratch.left_behind() == [], f"left in the source tree: {scratch.left_behind()}")


def matlab_quick_start(scratch, octave):
    toolbox = [SOURCE / "matlab", BUILD / "matlab"]
    paths = "".join(f"addpath('{p}'); " for p in toolbox)
    result = scratch.run([octave, "--no-gui", "--quiet", "--eval",
                          paths + "run('examples/matlab/quick_start.m')"])
    expect_exit(result, 0)
    expect("device: cDAQ1 (cDAQ-9181, simulated)" in result.stdout, "the device not reported",
           result)
    expect_played(scratch, 200000, channels_with_signal=1)


def readme_main_job(scratch, _):
    """The README's main job after its build, as written there, in real
    time: its timeline shows the playback's status, -200290 (a stream ends
    so above time scale 0), and the README says why right after it."""
    readme = (SOURCE / "README.md").read_text()
    block = readme.split("<!-- not an example: the main job", 1)[1]
    command = block.split("```sh\n", 1)[1].split("\n```", 1)[0]
    steps = command.split(" && ")
    expect(steps[:3] == ["bash .ci/install.sh", "cmake -S . -B build -G Ninja",
                         "cmake --build build"], f"the main job's first steps: {steps[:3]}")
    (scratch.work / "python").symlink_to(SOURCE / "python", target_is_directory=True)
    result = scratch.run(["sh", "-c", " && ".join(steps[3:])], scale="1", record=False)
    expect_exit(result, 0)
    rows = read_timeline(scratch.built("timeline.csv"))
    expect(len(rows) == 1 and rows[0].scans == 20000 and rows[0].status == -200290,
           f"one generation of 20000 scans that ran dry: {rows}")
    expect(scratch.built("capture.png").is_file(), "no picture", result)
    after = block.split("\n```\n", 1)[1].split("\n\n", 2)
    expect("-200290" in "".join(after[:2]) and "ran dry" in "".join(after[:2]),
           "the README does not say why the timeline shows -200290 after the main job")


# The devices' examples run on a layout of three devices: a chassis and two
# modules.
LAYOUT = "cDAQ1=cDAQ-9178;cDAQ1Mod1=NI 9264;cDAQ1Mod3=NI 9263"
KNOWN = ("Devices the driver knows: cDAQ1 (cDAQ-9178, no analog outputs), cDAQ1Mod1 (NI 9264, "
         "analog outputs ao0 to ao15), cDAQ1Mod3 (NI 9263, analog outputs ao0 to ao3)")
LISTED = ("cDAQ1\tcDAQ-9178\t\n"
          "cDAQ1Mod1\tNI 9264\t" + ", ".join(f"cDAQ1Mod1/ao{c}" for c in range(16)) + "\n"
          "cDAQ1Mod3\tNI 9263\t" + ", ".join(f"cDAQ1Mod3/ao{c}" for c in range(4)) + "\n")


def c_list_devices(scratch, program):
    result = scratch.run([program], DAQMXSIM_DEVICES=LAYOUT)
    expect_exit(result, 0)
    expect(result.stdout.startswith(LISTED + "-200220: aoquad_outputs_open: self-testing the "
                                    "device NoSuchChassis") and
           result.stdout.endswith("\n" + KNOWN + "\n"), "the devices and the open's error", result)


def python_devices(scratch, _):
    result = scratch.run([sys.executable, "examples/python/devices.py"], DAQMXSIM_DEVICES=LAYOUT,
                         **python_package_environment())
    expect_exit(result, 0)
    expect(result.stdout == "cDAQ1        cDAQ-9178  no analog outputs\n"
                            "cDAQ1Mod1    NI 9264    16 analog outputs\n"
                            "cDAQ1Mod3    NI 9263    4 analog outputs\n"
                            f"-200220 {KNOWN}\n", "the devices and the open's error", result)


def sh_devices(scratch, _):
    result = scratch.run(["bash", "examples/sh/devices.sh"], DAQMXSIM_DEVICES=LAYOUT)
    expect_exit(result, 0)
    expect(result.stdout == LISTED + "cDAQ1Mod1\ncDAQ1Mod3\n", "the devices, then the modules",
           result)


def matlab_devices(scratch, octave):
    paths = "".join(f"addpath('{p}'); " for p in (SOURCE / "matlab", BUILD / "matlab"))
    result = scratch.run([octave, "--no-gui", "--quiet", "--eval",
                          paths + "run('examples/matlab/devices.m')"], DAQMXSIM_DEVICES=LAYOUT)
    expect_exit(result, 0)
    expect(result.stdout == "cDAQ1        cDAQ-9178  0 analog outputs\n"
                            "cDAQ1Mod1    NI 9264    16 analog outputs\n"
                            "cDAQ1Mod3    NI 9263    4 analog outputs\n"
                            f"{KNOWN}\n", "the devices and the open's error", result)


CASES = {f.__name__: f for f in (readme_main_job, c_quick_start, c_host_playback, c_stop_on_ctrl_c,
                                  c_build_quick_start, c_console_listing, python_quick_start,
                                  python_ctypes_host, python_console_ctypes, sh_quick_start,
                                  sh_console_routines, sh_trace_and_fault, sh_capture,
                                  sh_networked_chassis, matlab_quick_start, c_list_devices,
                                  python_devices, sh_devices, matlab_devices)}
# Those that install the build and so need all of it.
WHOLE_BUILD = {"c_build_quick_start"}


def main(argv):
    if len(argv) not in (2, 3) or argv[1] not in CASES:
        print(__doc__.strip().splitlines()[-2], "; CASE:", ", ".join(CASES), file=sys.stderr)
        return 2
    scratch = Scratch(whole_build=argv[1] in WHOLE_BUILD)
    try:
        CASES[argv[1]](scratch, argv[2] if len(argv) == 3 else None)
    except AssertionError as failure:
        print(f"{argv[1]}: {failure}", file=sys.stderr)
        return 1
    finally:
        scratch.clean()
    print(f"{argv[1]}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
