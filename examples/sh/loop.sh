# Play a waveform over and over until Ctrl+C. Here timeout sends SIGTERM after
# 2 s, which stops it as cleanly (the player exits with 143, timeout with 124).
sox -V1 -n -r 100000 -c 4 -b 32 -e floating-point chirp.wav synth 0.02 sine 50-5000
timeout 2 aoquad-run play --loop chirp.wav
test $? -eq 124 && echo "stopped after 2 s"
