# Play what another program writes, for as long as it writes: here sox sends
# 5 s of a sweep on four channels through a pipe.
sox -V1 -n -r 100000 -c 4 -b 32 -e floating-point -t wav - synth 5 sine 10-1000 |
    aoquad-run play -
