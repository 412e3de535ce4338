# Plays the build's example stimulus in real time as on a networked chassis:
# every driver call takes 20 ms more, and the first start 2 s more still.
DAQMXSIM_LATENCY=20 DAQMXSIM_FAIL='DAQmxStartTask#1=2000ms' DAQMXSIM_TIMELINE=build/timeline.csv \
  ./build/bin/aoquad-run play build/example.wav
echo "exit status $?"            # 0: a slow call is no failure
cat build/timeline.csv           # one generation of 20000 scans, begun over 2 s after the program
