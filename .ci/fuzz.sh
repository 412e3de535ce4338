#!/usr/bin/env bash
# Fuzzes the simulated chassis's two parsers (channel lists and fault rules)
# with clang's libFuzzer, each for a bounded time (FUZZ_SECONDS, 30 by
# default). Builds into FUZZ_BUILD_DIR (build-fuzz). Installs nothing:
# needs clang and its runtime (libclang-rt-14-dev). Exits non-zero when a
# target crashes or finds a fault; the input that did it is left there.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-30}
cxx=${FUZZ_CXX:-clang++}
fuzz=$root/tests/sim/fuzz
mkdir -p "$out"

failed=0
for target in channel_list fault_rules; do
  echo "== fuzz $target (${seconds}s)"
  "$cxx" -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I"$root/sim/src" -I"$root/sim/include" -I"$root/src/driver" \
    "$fuzz/${target}_fuzz.cpp" "$root/sim/src/$target.cpp" -o "$out/${target}_fuzz"
  corpus=$out/corpus/$target
  mkdir -p "$corpus"
  if ! "$out/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -dict="$fuzz/$target.dict" -artifact_prefix="$out/${target}-" -print_final_stats=1 \
       "$corpus" "$fuzz/seeds/$target" 2>"$out/$target.log"; then
    tail -n 40 "$out/$target.log"
    echo "fuzz $target: FAILED (see $out/$target.log)"
    failed=1
  else
    grep -E '^stat::number_of_executed_units|^Done' "$out/$target.log" || true
    echo "fuzz $target: passed"
  fi
done
exit "$failed"
