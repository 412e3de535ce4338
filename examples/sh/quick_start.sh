# Plays sound files (1 to 4 channels, samples in volts) on ao0 to ao3 with
# aoquad-run, then runs one of the library's console routines. Ctrl+C stops
# a playback (exit status 130).
set -e
run=./build/bin/aoquad-run               # aoquad-run once a package is installed
stimulus=build/example.wav               # made by the build: 2 s, four channels, -1 to 1 V
"$run" --help                            # the usage, and the library file it loaded
"$run" play "$stimulus"                  # at the file's rate, in the range -10 to 10 V
"$run" play --rate 5000 --volts -5,5 "$stimulus"   # half the rate: 4 s
"$run" testSignal < /dev/null            # the ten-sample console test signal
