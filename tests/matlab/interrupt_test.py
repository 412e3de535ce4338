"""Ctrl+C in Octave while aoquad.Outputs.play blocks, and while a
Stream.write waits on a full buffer: SIGINT to octave-cli, which reads its
commands from a pipe and stays alive. The playback must end early, the
session go on, and nothing run once Octave has exited.

    interrupt_test.py OCTAVE_CLI PATH_COMMAND WORK_DIR
"""

import os
import queue
import signal
import subprocess
import sys
import threading
import time

from aoquad.timeline import read_timeline

SCANS = 100_000  # 100 s at 1000 scans/s


def main(octave, path_command, work):
    timeline = os.path.join(work, "interrupt-timeline.csv")
    trace = os.path.join(work, "interrupt-trace.txt")
    for old in (timeline, trace):
        if os.path.exists(old):
            os.remove(old)
    env = dict(os.environ, DAQMXSIM_TIME_SCALE="1", DAQMXSIM_TIMELINE=timeline,
               DAQMXSIM_TRACE=trace)
    process = subprocess.Popen([octave, "--no-gui", "--norc", "--no-history", "--quiet"],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, env=env)
    lines = queue.Queue()
    threading.Thread(target=lambda: [lines.put(line) for line in process.stdout],
                     daemon=True).start()
    seen = []

    def until(marker, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                line = lines.get(timeout=0.1)
            except queue.Empty:
                continue
            seen.append(line)
            if marker in line:
                return
        raise AssertionError(f"no {marker!r} from Octave:\n{''.join(seen)}")

    def send(command):
        process.stdin.write(command + "\n")
        process.stdin.flush()

    send(path_command)
    send(f"o = aoquad.Outputs(); x = 0.25 * ones({SCANS}, 4); disp('playing'); fflush(stdout); "
         "o.play(x, 1000); disp('not interrupted')")
    until("playing")
    time.sleep(0.5)
    process.send_signal(signal.SIGINT)
    send("printf('alive %d %d\\n', o.isOpen(), aoquad_mex('open_count')); fflush(stdout);")
    until("alive 1 1")
    # The outputs are free again: a new playback runs on them.
    send("o.play(zeros(10, 4), 1000); disp('played again'); fflush(stdout);")
    until("played again")
    # A write that waits on a full buffer: Ctrl+C aborts the stream.
    send(f"s = o.stream(1000, 'Buffer', 1000); disp('writing'); fflush(stdout); "
         f"s.write(x); disp('not interrupted')")
    until("writing")
    time.sleep(0.5)
    process.send_signal(signal.SIGINT)
    send("printf('stream %s\\n', s.Status); fflush(stdout);")
    until("stream aborted")
    send("exit(0)")
    assert process.wait(timeout=30) == 0, "".join(seen)
    assert not any("not interrupted" in line for line in seen), "".join(seen)

    generations = read_timeline(timeline)
    assert len(generations) == 3, generations
    interrupted = generations[0]
    # Stopped soon after the SIGINT, half a second in: far from the end.
    assert 0 < interrupted.scans < SCANS // 20, interrupted
    assert generations[1].scans == 10, generations
    assert 0 < generations[2].scans < SCANS // 20, generations
    with open(trace) as f:
        calls = f.read()
    # Every task was cleared before Octave exited: nothing runs after it.
    assert calls.count("DAQmxCreateTask(") == calls.count("DAQmxClearTask("), calls
    print("ok: stopped after", interrupted.scans, "scans")


if __name__ == "__main__":
    main(*sys.argv[1:])
