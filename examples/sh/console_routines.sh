# The library's console routines, run by aoquad-run on the simulated chassis.
run=./build/bin/aoquad-run
"$run" testSignal < /dev/null                  # a 10-sample signal at 10 samples/s (1 s)
DAQMXSIM_TIME_SCALE=0.05 "$run" testSinus      # four sines, 3 x 20 s played 20 times faster
printf 'yyn' | "$run" testPTP                  # continue, send a pulse (0.1 V), stop
"$run" --help                                  # the usage, and which library file it loaded
