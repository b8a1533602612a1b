#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each on its seed corpus
# (fuzz/corpus/<name> for fuzz_<name>) for a while; a crash or a slow input
# fails the run. Replay a slow one with ZINDREL_FUZZ_INPUT_MS=250 set.
#   tools/fuzz.sh [seconds per target, default 30]
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_EACH="${1:-30}"
DIR=build-fuzz
# A slow input is a finding: past this much CPU time per input a target
# aborts (fuzz/FuzzTimeLimit.h); libFuzzer's own -timeout, in whole seconds,
# catches an input that never ends.
export ZINDREL_FUZZ_INPUT_MS="${ZINDREL_FUZZ_INPUT_MS:-250}"
TIMEOUT_SECONDS=1

CC=clang CXX=clang++ cmake -S . -B "$DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZINDREL_FUZZ=ON -DZINDREL_TESTS=OFF -DZINDREL_BENCH=OFF >/dev/null
cmake --build "$DIR" -j"$(nproc)" --target zindrel_fuzz_targets

for target in "$DIR"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  seeds="fuzz/corpus/${name#fuzz_}"
  work="$DIR/work/${name#fuzz_}"
  mkdir -p "$work/corpus"
  echo "== $name: ${SECONDS_EACH} s on $seeds =="
  # New inputs go to the work corpus, findings beside it to be replayed.
  if ! "$target" -max_total_time="$SECONDS_EACH" -timeout="$TIMEOUT_SECONDS" -print_final_stats=1 \
      -artifact_prefix="$work/" "$work/corpus" "$seeds" >"$work/log" 2>&1; then
    tail -n 60 "$work/log"
    echo "$name: finding left in $work"
    exit 1
  fi
  grep -E "stat::number_of_executed_units" "$work/log" || true
done
