# Plays the loop example at once (time scale 0), captures it with its
# timeline, and draws the capture (two generations: the loop and the burst).
set -e
export PYTHONPATH=python
DAQMXSIM_TIME_SCALE=0 DAQMXSIM_CAPTURE=build/loop.wav DAQMXSIM_TIMELINE=build/loop.csv \
  /usr/bin/python3 examples/python/loop.py
/usr/bin/python3 -m aoquad plot build/loop.wav --timeline build/loop.csv -o build/loop.png
