#!/usr/bin/env bash
# Fuzzes the simulated chassis's four parsers (channel lists, fault rules,
# the devices setting and the trigger schedule), the library's expansion of
# a channel list and aoquad-run play's sound reader with clang's libFuzzer, each for a bounded time (FUZZ_SECONDS, 30 by default). Builds into FUZZ_BUILD_DIR
# (build-fuzz). Installs nothing: needs clang, its runtime
# (libclang-rt-14-dev) and libsndfile1-dev. Exits non-zero when a target
# crashes or finds a fault; the input that did it is left there.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-30}
cxx=${FUZZ_CXX:-clang++}
cc=${FUZZ_CC:-clang}
flags=(-g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
mkdir -p "$out"

failed=0
for target in channel_list fault_rules layout_spec trigger_schedule host_channel_list sound_file; do
  echo "== fuzz $target (${seconds}s)"
  if [ "$target" = host_channel_list ]; then
    fuzz=$root/tests/host_interface/fuzz
    options=()
    # The library's parser with what it reports through: its outcome and
    # the per-thread error.
    "$cxx" -std=c++17 "${flags[@]}" -I"$root/src" -I"$root/src/driver" -I"$root/include" \
      "$fuzz/${target}_fuzz.cpp" "$root/src/host/channel_list.cpp" "$root/src/driver/outcome.cpp" \
      "$root/src/common/thread_error.cpp" -o "$out/${target}_fuzz"
  elif [ "$target" = sound_file ]; then
    fuzz=$root/tests/apps/fuzz
    # Inputs up to 64 KiB: enough for several of the reader's chunks.
    options=(-max_len=65536)
    # The reader is C: its files are compiled as C, then linked.
    play=$root/apps/aoquad-run
    reader=()
    for source in sound_file sound_file_aiff sound_file_wav sound_input sample_span float_spread; do
      "$cc" -std=c99 "${flags[@]}" -c "$play/$source.c" -o "$out/$source.o"
      reader+=("$out/$source.o")
    done
    "$cxx" -std=c++17 "${flags[@]}" -I"$play" "$fuzz/${target}_fuzz.cpp" "${reader[@]}" \
      -lsndfile -o "$out/${target}_fuzz"
  else
    fuzz=$root/tests/sim/fuzz
    options=()
    "$cxx" -std=c++17 "${flags[@]}" -I"$root/sim/src" -I"$root/sim/include" -I"$root/src/driver" \
      "$fuzz/${target}_fuzz.cpp" "$root/sim/src/$target.cpp" -o "$out/${target}_fuzz"
  fi
  corpus=$out/corpus/$target
  mkdir -p "$corpus"
  if ! "$out/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -dict="$fuzz/$target.dict" -artifact_prefix="$out/${target}-" -print_final_stats=1 \
       "${options[@]}" "$corpus" "$fuzz/seeds/$target" 2>"$out/$target.log"; then
    tail -n 40 "$out/$target.log"
    echo "fuzz $target: FAILED (see $out/$target.log)"
    failed=1
  else
    grep -E '^stat::number_of_executed_units|^Done' "$out/$target.log" || true
    grep -E '^#[0-9]+.* cov: ' "$out/$target.log" | tail -n 1 || true
    echo "fuzz $target: passed"
  fi
done
exit "$failed"
