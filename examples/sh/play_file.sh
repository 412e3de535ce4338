# A two-second stimulus of four channels, made by sox, played in the range -1 to 1 V.
sox -V1 -n -r 20000 -c 4 -b 32 -e floating-point stimulus.wav synth 2 sine 50 sine 70 square 5 sine 1
aoquad-run play --volts -1,1 stimulus.wav
