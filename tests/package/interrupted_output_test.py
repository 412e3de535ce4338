"""A console routine interrupted with its output redirected to a file leaves
in the file every line it had printed: aoquad-run testSinus runs in real
time (60 s), and once the first block has started (the simulated chassis's
trace says so) it gets SIGINT, which ends the process without writing out
any stdio buffer.

usage: interrupted_output_test.py <aoquad-run>
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

PROGRAM = sys.argv[1]
PATIENCE_S = 60.0

# What testSinus has printed by the time its first block plays.
EXPECTED = [
    "Trying to send data to the CNA",
    "checking >>> Entering the loop",
]


def main():
    with tempfile.TemporaryDirectory() as work:
        trace = os.path.join(work, "trace.txt")
        log = os.path.join(work, "log.txt")
        env = {k: v for k, v in os.environ.items() if not k.startswith("DAQMXSIM_")}
        env.update(DAQMXSIM_TIME_SCALE="1", DAQMXSIM_TRACE=trace)
        with open(log, "wb") as out:
            process = subprocess.Popen([PROGRAM, "testSinus"], stdin=subprocess.DEVNULL,
                                       stdout=out, env=env)
        try:
            deadline = time.monotonic() + PATIENCE_S
            while not (os.path.exists(trace) and "DAQmxStartTask" in open(trace).read()):
                if time.monotonic() > deadline or process.poll() is not None:
                    sys.exit("testSinus did not start its first block")
                time.sleep(0.05)
            process.send_signal(signal.SIGINT)
            status = process.wait(timeout=PATIENCE_S)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        if status != -signal.SIGINT:
            sys.exit(f"aoquad-run ended with {status}, not by SIGINT")
        with open(log, encoding="ascii") as f:
            text = f.read()
        missing = [line for line in EXPECTED if line not in text]
        if missing:
            sys.exit(f"the log lacks {missing}; it holds {len(text)} bytes:\n{text}")
        if not text.endswith("\n"):
            sys.exit(f"the log ends within a line:\n{text}")
    print("every line printed before the interrupt is in the file")


main()
