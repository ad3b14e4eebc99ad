#!/usr/bin/env bash
# Builds every libFuzzer target with clang and runs them all together for the given seconds
# (60 by default; give a longer time before a release). A crash, a sanitizer report or an input
# that runs past its time limit fails the run. Outside CI, what the run found is merged back
# into fuzz/corpus/, so the corpora grow with every run that is committed.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
ls fuzz/*_fuzz.cpp >/dev/null 2>&1 || { echo "no fuzz targets"; exit 0; }
./scripts/deps.sh clang libclang-rt-14-dev
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON -DQV_BENCH=OFF -DQV_BUILD_SAMPLE=OFF >/dev/null
cmake --build build-fuzz
# Targets that write files write them to memory where the machine has it.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
pids=()
for src in fuzz/*_fuzz.cpp; do
  name=$(basename "$src" .cpp)
  corpus=fuzz/corpus/$name
  work=build-fuzz/corpus-$name
  mkdir -p "$work"
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  # Each input must finish within 5 s (they are bounded to well under one; the margin is for a
  # busy machine running every target at once under the sanitizers); libFuzzer checks
  # its total time only between inputs, so the whole run is also stopped from outside.
  ( cd build-fuzz && rc=0
    QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
      timeout -s INT $((secs + 60)) ./"$name" -max_total_time="$secs" -timeout=5 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="crash-$name-" "corpus-$name" > "fuzz-$name.log" 2>&1 || rc=$?
    if [ "$rc" -eq 124 ]; then echo "fuzz $name: did not stop in time"; fi
    exit "$rc" ) &
  pids+=("$!:$name")
done
fail=0
for entry in "${pids[@]}"; do
  pid=${entry%%:*}; name=${entry#*:}
  log=build-fuzz/fuzz-$name.log
  if wait "$pid"; then
    units=$(grep -a "stat::number_of_executed_units" "$log" | awk "{print \$2}" || true)
    echo "fuzz $name: ok, $(( ${units:-0} / secs )) inputs a second"
  else
    echo "fuzz $name: FAILED"; tail -40 "$log"; fail=1
  fi
done
if [ "${CI:-}" != true ] && [ "$fail" -eq 0 ]; then
  for src in fuzz/*_fuzz.cpp; do
    name=$(basename "$src" .cpp)
    mkdir -p "fuzz/corpus/$name"
    ( cd build-fuzz && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
        ./"$name" -merge=1 -timeout=5 "../fuzz/corpus/$name" "corpus-$name" > "merge-$name.log" 2>&1 ) || true
  done
fi
exit $fail
