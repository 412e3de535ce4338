"""Stream.write: blocks of every layout, a stream written from several
threads, and Ctrl+C while a write or a wait blocks in one long call of the
library."""

import os
import signal
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import aoquad
from aoquad.wavfile import read_wav
from conftest import built


def tagged(thread, k, scans):
    """Block k of a thread: every scan says whose block it is and where."""
    return np.stack([np.full(scans, thread / 10), np.full(scans, k / 100),
                     np.arange(scans) / scans, np.linspace(-1, 1, scans)])


def test_blocks_of_every_layout_play_as_their_values(sim):
    values = tagged(1, 2, 300)
    blocks = [values,                                   # the common case, taken as it is
              values.astype(">f8"),                     # not in the machine's byte order
              np.asfortranarray(values),                # column-major
              np.repeat(values, 2, axis=1)[:, ::2],     # strided
              values.astype(np.float32),                # converted
              list(values),                             # four 1-D arrays
              np.ascontiguousarray(values[:, :0])]      # no scan
    with aoquad.Outputs() as outputs:
        with outputs.stream(1000) as stream:
            for block in blocks:
                stream.write(block)
    expected = np.concatenate([np.asarray(b, dtype=np.float64).reshape(4, -1) for b in blocks],
                              axis=1)
    assert stream.written == expected.shape[1]
    assert np.array_equal(np.asarray(read_wav(sim.capture).samples), expected.T)


def test_writes_from_several_threads_each_go_in_whole_and_in_order(sim):
    # Each block takes 30 ms to play, longer than a write's old slices of
    # 20 ms: a write waits for room in several calls of the library.
    sim.daqmxsim_set_time_scale(1.0)
    rate, scans, threads, blocks = 20_000, 600, 4, 40
    errors = []
    with aoquad.Outputs() as outputs:
        with outputs.stream(rate, buffer=2000) as stream:
            def write_blocks(thread):
                try:
                    for k in range(blocks):
                        stream.write(tagged(thread, k, scans))
                except Exception as error:  # told by the test's thread
                    errors.append(error)

            writers = [threading.Thread(target=write_blocks, args=(t,)) for t in range(threads)]
            for writer in writers:
                writer.start()
            for writer in writers:
                writer.join()
    assert errors == []
    assert stream.status == 0
    assert stream.written == threads * blocks * scans
    samples = np.asarray(read_wav(sim.capture).samples)
    assert samples.shape == (threads * blocks * scans, 4)
    order = {t: [] for t in range(threads)}
    for n, piece in enumerate(samples.reshape(-1, scans, 4)):
        thread, k = round(piece[0, 0] * 10), round(piece[0, 1] * 100)
        assert np.array_equal(piece, tagged(thread, k, scans).T), \
            f"block {n} of the stream mixes blocks of several writes"
        order[thread].append(k)
    assert order == {t: list(range(blocks)) for t in range(threads)}


INTERRUPTED = """
import sys, threading, time
import numpy as np
import aoquad, aoquad._interrupt

# Calls of 30 s: only the signal's wakeup makes a blocked one return soon.
aoquad._interrupt.LONG_SLICE = 30.0
case = sys.argv[1]
if case == "handler":
    class Stop(Exception):
        pass

    def stop(number, frame):
        raise Stop

    import signal
    signal.signal(signal.SIGINT, stop)
scans = 400_000
block = np.zeros((4, scans))
with aoquad.Outputs() as outputs:
    try:
        with outputs.stream(rate=10_000, buffer=scans if case == "wait" else 5_000) as stream:
            if case == "turn":
                # Another thread's write blocks; this one waits for its turn.
                threading.Thread(target=stream.write, args=(block,), daemon=True).start()
                while stream.generated == 0:
                    time.sleep(0.01)
            print("writing", flush=True)
            stream.write(block)
    except BaseException as error:
        print("interrupted", type(error).__name__, stream.status, flush=True)
        sys.exit(0)
print("not interrupted", flush=True)
"""


@pytest.mark.parametrize("case, raised", [("write", "KeyboardInterrupt"),
                                          ("wait", "KeyboardInterrupt"),
                                          ("turn", "KeyboardInterrupt"),
                                          ("handler", "Stop")])
def test_ctrl_c_is_heard_at_once_while_a_call_blocks(case, raised):
    env = dict(os.environ, AOQUAD_LIBRARY=built("AOQUAD_LIBRARY"), DAQMXSIM_TIME_SCALE="1")
    env.pop("DAQMXSIM_CAPTURE", None)
    child = subprocess.Popen([sys.executable, "-c", INTERRUPTED, case], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "writing\n"
        time.sleep(0.8)  # the buffer is full long before: the call blocks
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        line = child.stdout.readline()
        heard = time.monotonic() - sent
        out, err = child.communicate(timeout=30)
    finally:
        child.kill()
    assert line.split() == ["interrupted", raised, str(aoquad.ERROR_ABORTED)], line + out + err
    assert child.returncode == 0, err
    # The goal is 100 ms; the bound leaves room for a loaded machine.
    assert heard < 0.5, f"Ctrl+C heard after {heard:.3f} s"
