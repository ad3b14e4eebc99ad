#!/usr/bin/env bash
# Installs what is missing, builds the game and the sample game, and starts it.
# ./play.sh setup runs the installer on the sample CD folder instead.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
# After a pull, a stale moc parse cache can leave Qt classes unlinked; have it parse afresh.
rm -f build-release/CMakeFiles/*_autogen.dir/ParseCache.txt
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BENCH=OFF >/dev/null
cmake --build build-release --target quorvan setup qvdata sample_game
root=$PWD
if [ "${1:-}" = "setup" ]; then
  # The CD folder: the game's files, install.inf and title.bmp, with the installer beside them.
  mkdir -p build-release/game
  build-release/qvdata cd build build-release/game build-release/cd build-release/quorvan
  cp build-release/setup build-release/cd/setup
  cd build-release/cd && exec ./setup
fi
cd build-release/game && exec "$root/build-release/quorvan"
