# Which library aoquad-run loads, which driver that library was built for,
# and where it found the driver.
set -e
run=./build/bin/aoquad-run               # aoquad-run once a package is installed
"$run" --version                         # aoquad-run 1.3.0, then driver: NI-DAQmx or simulated chassis
"$run" --help | sed -n '/^library:/,$p'  # the library's file, then the driver's file and version
