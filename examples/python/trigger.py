"""A playback that waits for a digital edge on the chassis's PFI0, as from
the experiment's other equipment, and leaves both outputs at 0 V once it
has ended, however it ended (Ctrl+C and a failure too)."""
import numpy as np
import aoquad

rate = 44_100                                  # the clock divides its timebase: a little off
t = np.arange(rate) / rate                     # one second
pair = np.stack([0.5 * np.sin(2 * np.pi * 440 * t), 0.5 * np.cos(2 * np.pi * 440 * t)])

with aoquad.Outputs(channels="cDAQ1Mod2/ao0:1") as outputs:
    outputs.configure(start_trigger="/cDAQ1/PFI0", after_playback="zero")
    playback = outputs.start(pair, rate)       # returns once it is armed
    print(f"armed on {outputs.setting('start_trigger')}, "
          f"the clock at {playback.rate:.2f} scans/s")
    if not playback.wait(timeout=10):          # Ctrl+C in wait aborts it: 0 V too
        playback.abort()
        print("no edge came within 10 s")
    print(f"{playback.generated} scans, status {playback.status}; "
          f"{aoquad.status_text(playback.status)}")
