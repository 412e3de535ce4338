# A 10 ms pulse of one channel (16-bit: -1 to 1), played 500 times without a
# gap at 2.5 times its level: 5 s of pulses of 2.5 V on ao0.
sox -V1 -n -r 100000 -c 1 -b 16 pulse.wav synth 0.01 square 100
aoquad-run play --repeat 500 --gain 2.5 pulse.wav
