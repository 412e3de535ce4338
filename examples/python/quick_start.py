"""Plays two seconds of a 50 Hz sine on ao0 (ao1 to ao3 hold 0 V) with the
aoquad package, then says which driver and device played it."""
import numpy as np
import aoquad

rate = 100_000
t = np.arange(2 * rate) / rate
signal = np.zeros((4, t.size))                  # one row per output, volts
signal[0] = 0.5 * np.sin(2 * np.pi * 50 * t)
with aoquad.Outputs() as outputs:               # the library's chassis, -10 to 10 V
    outputs.play(signal, rate)                  # blocks; Ctrl+C aborts it
    print(aoquad.driver_info())                 # while open: it names their device
