"""The host's cost of streaming from Python, against the driver vendor's own
Python API on the same stream, side by side in one run.

Both stream (4, 10000) float64 blocks at 100,000 scans/s for 10 s on the
simulated chassis at time scale 1, capture off, through a buffer of 50,000
scans that nothing regenerates: the aoquad package with Stream.write, the
vendor's package (nidaqmx) with AnalogMultiChannelWriter.write_many_sample
to a continuous task with regeneration off, started once the buffer is
full, as the package's stream is. Each side runs in a fresh interpreter of
its own, the sides in turn, `rounds` times (7 by default: a stream costs a
few tens of milliseconds of CPU, which another process's load on the
machine moves by a third from one round to the next); each measures its
process's CPU time (user + system, the simulator's generation in the same
process included) from the first write to the end of the generation.
Goals: the package's CPU at most 5 % of the wall time with no underflow,
and at most the vendor's (the median of the rounds' ratios at most 1).

usage: python3 stream_cpu.py <folder of the aoquad package> <library>
           <sim-driver folder> <vendor-python-api folder> [seconds] [rounds]

Without the vendor's package (its folder absent, or a dependency of it
missing) the comparison is left out, saying why, and only the first goal
counts.
"""
import os
import statistics
import subprocess
import sys

RATE, BLOCK, BUFFER, SHARE_GOAL = 100_000, 10_000, 50_000, 0.05


def blocks_and_count(seconds):
    import numpy as np
    # A few distinct blocks, as a program that computes them would hand over.
    t = np.arange(BLOCK) / RATE
    blocks = [np.stack([0.5 * np.sin(2 * np.pi * (50 + 10 * k) * t + c) for c in range(4)])
              for k in range(8)]
    return blocks, int(seconds * RATE) // BLOCK


def stream_with_aoquad(library, seconds):
    import aoquad
    aoquad.load_library(library)
    blocks, count = blocks_and_count(seconds)
    with aoquad.Outputs() as outputs:
        # From the first write, as the vendor's: its task is made before.
        stream = outputs.stream(RATE, buffer=BUFFER)
        begun = measure()
        with stream:
            for k in range(count):
                stream.write(blocks[k % len(blocks)])
        ended = measure()
    return begun, ended, stream.generated, stream.status


def stream_with_vendor(device, seconds):
    import nidaqmx
    from nidaqmx.constants import AcquisitionType, RegenerationMode
    from nidaqmx.stream_writers import AnalogMultiChannelWriter
    blocks, count = blocks_and_count(seconds)
    status = 0
    with nidaqmx.Task() as task:
        task.ao_channels.add_ao_voltage_chan(f"{device}Mod1/ao0:3")
        task.timing.cfg_samp_clk_timing(RATE, sample_mode=AcquisitionType.CONTINUOUS,
                                        samps_per_chan=BUFFER)
        task.out_stream.regen_mode = RegenerationMode.DONT_ALLOW_REGENERATION
        task.out_stream.output_buf_size = BUFFER
        writer = AnalogMultiChannelWriter(task.out_stream, auto_start=False)
        begun = measure()
        for k in range(count):
            writer.write_many_sample(blocks[k % len(blocks)], timeout=10.0)
            if (k + 1) * BLOCK == BUFFER:
                task.start()  # once the buffer is full
        # The generation ends by running dry after its last scan.
        try:
            task.wait_until_done(timeout=30.0)
        except nidaqmx.DaqError as error:
            status = error.error_code
        generated = task.out_stream.total_samp_per_chan_generated
        ended = measure()
        task.stop()
    # Ending dry after every scan is the stream's end, not an underflow.
    if status == -200290 and generated == count * BLOCK:
        status = 0
    return begun, ended, generated, status


def measure():
    import resource
    import time
    usage = resource.getrusage(resource.RUSAGE_SELF)
    return usage.ru_utime + usage.ru_stime, time.perf_counter()


def side(name, argument, seconds):
    """In the child: streams, prints "CPU WALL GENERATED STATUS"."""
    run = stream_with_aoquad if name == "aoquad" else stream_with_vendor
    (cpu0, wall0), (cpu1, wall1), generated, status = run(argument, seconds)
    print(f"{cpu1 - cpu0:.6f} {wall1 - wall0:.6f} {generated} {status}")


def run_side(name, environment, argument, seconds):
    """One round of a side in a fresh interpreter: (cpu, wall, generated,
    status), or the reason it could not run."""
    child = subprocess.run([sys.executable, __file__, "--side", name, argument, str(seconds)],
                           env=environment, capture_output=True, text=True)
    if child.returncode != 0:
        lines = (child.stderr or child.stdout).strip().splitlines()
        return lines[-1] if lines else f"exit status {child.returncode}"
    cpu, wall, generated, status = child.stdout.split()
    return float(cpu), float(wall), int(generated), int(status)


def main():
    if sys.argv[1] == "--side":
        side(sys.argv[2], sys.argv[3], float(sys.argv[4]))
        return 0
    package, library, sim_driver, vendor = sys.argv[1:5]
    seconds = float(sys.argv[5]) if len(sys.argv) > 5 else 10.0
    rounds = int(sys.argv[6]) if len(sys.argv) > 6 else 7
    base = {k: v for k, v in os.environ.items()
            if not k.startswith("DAQMXSIM_") and k not in ("PYTHONPATH", "LD_LIBRARY_PATH")}
    base["DAQMXSIM_TIME_SCALE"] = "1"
    ours = dict(base, PYTHONPATH=package)
    theirs = dict(base, LD_LIBRARY_PATH=sim_driver,
                  PYTHONPATH=os.pathsep.join([os.path.join(vendor, "stubs"),
                                              os.path.join(vendor, "client")]))
    device = os.environ.get("AOQUAD_CHASSIS", "cDAQ1")
    why_not = None if os.path.isdir(os.path.join(vendor, "client", "nidaqmx")) else \
        f"the vendor's package is not at {vendor}"
    print(f"{rounds} rounds of {seconds:g} s each, (4, {BLOCK:,}) float64 blocks at "
          f"{RATE:,} scans/s, buffer {BUFFER:,}, time scale 1")
    ratios, shares, totals, ok = [], [], [0.0, 0.0], True
    for r in range(rounds):
        mine = run_side("aoquad", ours, library, seconds)
        if isinstance(mine, str):
            print(f"the aoquad package's stream failed: {mine}")
            return 1
        cpu, wall, generated, status = mine
        share = cpu / wall
        shares.append(share)
        ok = ok and status == 0
        line = (f"round {r + 1}: aoquad CPU {cpu:.3f} s over {wall:.2f} s = {100 * share:.2f} %"
                f" ({generated:,} scans, status {status})")
        if why_not is None:
            vendor_run = run_side("vendor", theirs, device, seconds)
            if isinstance(vendor_run, str):
                why_not = f"the vendor's package could not stream: {vendor_run}"
            else:
                v_cpu, v_wall, v_generated, v_status = vendor_run
                ratios.append(cpu / v_cpu)
                totals[0] += cpu
                totals[1] += v_cpu
                line += (f"; vendor CPU {v_cpu:.3f} s over {v_wall:.2f} s = "
                         f"{100 * v_cpu / v_wall:.2f} % ({v_generated:,} scans, status "
                         f"{v_status}); aoquad / vendor {cpu / v_cpu:.2f}")
        print(line, flush=True)
    share = statistics.median(shares)
    print(f"aoquad: median {100 * share:.2f} % of the wall time (goal <= {100 * SHARE_GOAL:.0f} %)"
          f"{'' if ok else ', an underflow or failure'}")
    ok = ok and share <= SHARE_GOAL
    if why_not is not None:
        print(f"against the vendor's API: left out ({why_not})")
    else:
        ratio = statistics.median(ratios)
        print(f"aoquad / vendor: median {ratio:.2f} (goal <= 1.00), rounds "
              + ", ".join(f"{x:.2f}" for x in ratios)
              + f"; all rounds' CPU {totals[0]:.3f} s against {totals[1]:.3f} s = "
                f"{totals[0] / totals[1]:.2f}")
        ok = ok and ratio <= 1.0
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
