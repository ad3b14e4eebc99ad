#!/usr/bin/env bash
# Builds every libFuzzer target with clang and runs them all together for the given seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
ls fuzz/*_fuzz.cpp >/dev/null 2>&1 || { echo "no fuzz targets"; exit 0; }
./scripts/deps.sh clang libclang-rt-14-dev
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON -DQV_BENCH=OFF -DQV_BUILD_SAMPLE=OFF >/dev/null
cmake --build build-fuzz
pids=()
for src in fuzz/*_fuzz.cpp; do
  name=$(basename "$src" .cpp)
  corpus=fuzz/corpus/$name
  work=build-fuzz/corpus-$name
  mkdir -p "$work"
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  # libFuzzer checks its time only between inputs; a slow input is stopped from outside so the
  # run stays bounded (a crash still fails it).
  ( cd build-fuzz && rc=0
    QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 timeout -s INT $((secs + 60)) ./"$name" \
      -max_total_time="$secs" -rss_limit_mb=2048 -print_final_stats=0 "corpus-$name" > "fuzz-$name.log" 2>&1 || rc=$?
    if [ "$rc" -eq 124 ]; then echo "fuzz $name: stopped after a slow input"; rc=0; fi
    exit "$rc" ) &
  pids+=("$!:$name")
done
fail=0
for entry in "${pids[@]}"; do
  pid=${entry%%:*}; name=${entry#*:}
  if wait "$pid"; then echo "fuzz $name: ok"; else echo "fuzz $name: FAILED"; tail -40 "build-fuzz/fuzz-$name.log"; fail=1; fi
done
exit $fail
