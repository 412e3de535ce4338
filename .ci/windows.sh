#!/usr/bin/env bash
# Cross-builds the 32-bit and 64-bit Windows DLLs with MinGW-w64, each twice:
# against the simulated chassis, whose whole test suite runs under wine
# (ctest runs each test program through the toolchain's wine runner), and
# for the real driver, whose zip is checked on this machine without it. Each
# build makes its zip: build-win32/aoquad-sim-<version>-win32.zip and
# build-lab-win32/aoquad-<version>-win32.zip, and the same for 64-bit.
# Installs what is missing (clang and lld build a host as MSVC does, against
# the zip's import libraries; llvm's dlltool makes them).
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive
jobs=$(nproc)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# wine32 needs the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  need_update=1
fi
packages=(cmake ninja-build googletest g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
          wine wine64 wine32:i386 clang lld llvm)
missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ -n "${need_update:-}" ]; then
  apt-get update
fi
if [ ${#missing[@]} -gt 0 ]; then
  apt-get install -y "${missing[@]}" </dev/null
fi

# Both builds run even when the first one's tests fail, so that one run
# tells whether a failure is 32-bit only.
failed=()
for bits in 32 64; do
  dir=build-win$bits
  echo "=== Windows $bits-bit: build and tests under wine"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw$bits.cmake \
    -DAOQUAD_DRIVER=simulated -DAOQUAD_WERROR=ON -DAOQUAD_BUILD_BENCH=OFF
  cmake --build "$dir"
  rm -f "$dir/tests/windows/sine-digest.txt"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" </dev/null || failed+=("$bits-bit")
  # The build's zip: DLLs, aoquad-run.exe, headers, import libraries, docs.
  (cd "$dir" && cpack -G ZIP) || failed+=("$bits-bit zip")
  # Wine's server outlives the last program by a few seconds; end it now.
  WINEPREFIX="$PWD/$dir/wineprefix" wineserver -k 2>/dev/null || true

  lab=build-lab-win$bits
  echo "=== Windows $bits-bit for NI-DAQmx: build and zip checks under wine"
  cmake -S . -B "$lab" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw$bits.cmake \
    -DAOQUAD_DRIVER=nidaqmx -DAOQUAD_WERROR=ON -DAOQUAD_BUILD_BENCH=OFF
  cmake --build "$lab"
  ctest --test-dir "$lab" --output-on-failure -j "$jobs" </dev/null || failed+=("$bits-bit NI-DAQmx")
  (cd "$lab" && cpack -G ZIP) || failed+=("$bits-bit NI-DAQmx zip")
  WINEPREFIX="$PWD/$lab/wineprefix" wineserver -k 2>/dev/null || true
done
# Both DLLs give the same sine bits: each test run wrote its DLL's digest.
digests=()
for bits in 32 64; do
  digests+=("$(cat "build-win$bits/tests/windows/sine-digest.txt" 2>/dev/null || echo missing-$bits)")
done
if [ "${digests[0]}" != "${digests[1]}" ]; then
  echo "The 32-bit and 64-bit DLLs' sines differ: ${digests[*]}" >&2
  failed+=("sine bits")
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "Windows tests failed: ${failed[*]}" >&2
  exit 1
fi
