# Runs the console test signal on the simulated chassis with its first
# start refused by a fault rule, and traces every driver call.
DAQMXSIM_TIME_SCALE=0 DAQMXSIM_TRACE=build/trace.txt DAQMXSIM_FAIL='DAQmxStartTask#1=-200018' \
  ./build/bin/aoquad-run testSignal < /dev/null
echo "exit status $?"            # 0: a console routine returns 1 only when out of memory
cat build/trace.txt              # one line per driver call, as it returned
