# Installs the library and the toolbox into a folder of your own, builds
# the toolbox's gateway there with Octave, and plays a second of silence
# through it.
set -e
prefix="$HOME/aoquad"
cmake --install build --prefix "$prefix"
cd "$prefix/share/aoquad/matlab"
mkoctfile --mex -I"$prefix/include" aoquad_mex.c -L"$prefix/lib" -laoquad -Wl,-rpath,"$prefix/lib"
octave-cli --no-gui --quiet --eval "addpath('$PWD'); o = aoquad.Outputs(); o.play(zeros(1000, 4), 1000); disp(aoquad.driverInfo())"
