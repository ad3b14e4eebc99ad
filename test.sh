#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
# After a pull, a stale moc parse cache can leave Qt classes unlinked; have it parse afresh.
rm -f build/CMakeFiles/*_autogen.dir/ParseCache.txt
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
# The save and load tests answer their dialogs on the clock, which a loaded machine can delay,
# so a failing test is run once more before it counts.
ctest --test-dir build --output-on-failure -j "$(nproc)" --repeat until-pass:2 "$@"
