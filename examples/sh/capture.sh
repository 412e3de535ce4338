# Plays the build's example stimulus at once (time scale 0), captures every
# scan played and writes the timeline of its generations.
DAQMXSIM_TIME_SCALE=0 DAQMXSIM_CAPTURE=build/capture.wav DAQMXSIM_TIMELINE=build/timeline.csv \
  ./build/bin/aoquad-run play build/example.wav
sox --i build/capture.wav        # 20000 scans of four channels at 10000 Hz, 64-bit float
cat build/timeline.csv           # one generation: a gapless playback
