# Two channels of the module in slot 2 of an eight-slot chassis: the
# stimulus waits for a rising edge on the chassis's PFI0, and both outputs
# go back to 0 V once it has played (or Ctrl+C stopped it).
sox -V1 -n -r 44100 -c 2 -b 32 -e floating-point pair.wav synth 1 sine 440 sine 660
aoquad-run play --channels cDAQ1Mod2/ao0:1 --trigger /cDAQ1/PFI0 --zero-after pair.wav
