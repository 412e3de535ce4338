"""Every prompt is on the screen while the library waits for the key, also
when standard output is a pipe (a Python subprocess, a log): aoquad-run runs
with both ends piped, and each key is sent only once its prompt has arrived.

usage: prompt_test.py <aoquad-run>
"""
import os
import select
import subprocess
import sys
import time
import unittest

PROGRAM = sys.argv[1]
PATIENCE_S = 10.0


class PipedConsole:
    def __init__(self, routine, fail_rules=None):
        env = dict(os.environ, DAQMXSIM_TIME_SCALE="0")
        env.pop("DAQMXSIM_TRACE", None)
        env.pop("DAQMXSIM_CAPTURE", None)
        env.pop("DAQMXSIM_FAIL", None)
        if fail_rules:
            env["DAQMXSIM_FAIL"] = fail_rules
        self.process = subprocess.Popen([PROGRAM, routine], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, env=env)
        self.seen = b""

    def wait_for(self, prompt):
        """Reads standard output until `prompt` has arrived; False on timeout."""
        deadline = time.monotonic() + PATIENCE_S
        while prompt.encode() not in self.seen:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.process.stdout], [], [], left)[0]:
                return False
            chunk = os.read(self.process.stdout.fileno(), 4096)
            if not chunk:
                return False
            self.seen += chunk
        self.seen = self.seen.split(prompt.encode(), 1)[1]
        return True

    def send(self, keys):
        self.process.stdin.write(keys.encode())
        self.process.stdin.flush()

    def finish(self):
        self.process.stdin.close()
        self.process.stdout.read()
        return self.process.wait(PATIENCE_S)


class PromptsReachAPipe(unittest.TestCase):
    def test_keyboard_test_prompts(self):
        console = PipedConsole("testPTP")
        try:
            self.assertTrue(console.wait_for("Continue: yes (* \\ n), no (n) ? "))
            console.send("y")
            self.assertTrue(console.wait_for("Send a pulse: yes (y), no (* \\ y) ? "))
            console.send("y")
            self.assertTrue(console.wait_for("Continue: yes (* \\ n), no (n) ? "))
            console.send("n")
        finally:
            self.assertEqual(console.finish(), 0)

    def test_error_prompt(self):
        console = PipedConsole("testSignal", "DAQmxStartTask#1=-200018")
        try:
            self.assertTrue(console.wait_for("DAQmx Error: "))
            self.assertTrue(console.wait_for("End of program, press Enter key to quit\n"))
            console.send("\n")
        finally:
            self.assertEqual(console.finish(), 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
