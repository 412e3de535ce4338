"""Plays one period of a sine, 1000 samples at 10 kS/s, on the four outputs
with the driver vendor's own Python package (nidaqmx)."""
import nidaqmx
import numpy as np

wave = np.tile(np.sin(2 * np.pi * np.arange(1000) / 1000), (4, 1))  # 4 channels x 1000 samples

with nidaqmx.Task() as task:
    task.ao_channels.add_ao_voltage_chan("cDAQ1Mod1/ao0:3")
    task.timing.cfg_samp_clk_timing(10000.0, samps_per_chan=1000)
    task.write(wave, auto_start=True)
    task.wait_until_done()
