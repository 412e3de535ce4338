# Installs the library into a folder of your own, then builds the quick
# start against it in a temporary folder, runs it and removes what it built:
# nothing is left in the source tree.
set -e
prefix="$HOME/aoquad"
cmake --install build --prefix "$prefix"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc examples/c/quick_start.c -o "$work/quick_start" -lm \
   $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs aoquad) \
   -Wl,-rpath,"$prefix/lib"
"$work/quick_start"
