#!/usr/bin/env bash
# Installs what the native build, the tests, the sanitizer runs and the
# README's commands need (sox reads the simulated chassis's WAV captures;
# dpkg-shlibdeps, in dpkg-dev, finds what the Debian package depends on;
# setuptools and wheel make the Python wheels, venv installs them; click,
# deprecation, tzlocal, decouple and typing-extensions are what the driver
# vendor's Python client needs, which the simulator's tests run).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev
          googletest libbenchmark-dev python3 pkg-config binutils
          libsndfile1-dev python3-numpy python3-pytest python3-matplotlib python3-tqdm
          python3-setuptools python3-wheel python3-venv sox time dpkg-dev
          python3-click python3-deprecation python3-tzlocal python3-decouple python3-typing-extensions
          octave liboctave-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
