#!/usr/bin/env bash
# How much of a core the game takes while the player does nothing: at the title, and standing
# on the field after New game. Runs the Release build on the sample game under Xvfb and prints
# CPU seconds per wall second for each. Needs xvfb, xauth and xdotool.
#   bench/idle_cpu.sh [build folder, default build-release] [seconds to measure, default 5]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
secs=${2:-5}
game=$build/game
[ -x "$build/quorvan" ] && [ -d "$game" ] || { echo "build $build first (./play.sh builds it)"; exit 1; }
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || { echo "needs xvfb-run and xdotool"; exit 1; }

inner=$(mktemp)
trap 'rm -f "$inner"' EXIT
cat > "$inner" <<'INNER'
set -euo pipefail
build=$1; secs=$2
export XDG_CONFIG_HOME=$(mktemp -d) ALSOFT_DRIVERS=null
( cd "$build/game" && exec "$OLDPWD/$build/quorvan" ) &
pid=$!
ticks() { awk '{print $14 + $15}' /proc/$pid/stat; }
hz=$(getconf CLK_TCK)
measure() {  # CPU seconds per wall second over $secs
  local a b t0 t1
  a=$(ticks); t0=$(date +%s.%N); sleep "$secs"; b=$(ticks); t1=$(date +%s.%N)
  awk -v a="$a" -v b="$b" -v t0="$t0" -v t1="$t1" -v hz="$hz" 'BEGIN { printf "%.1f %% of a core\n", 100 * (b - a) / hz / (t1 - t0) }'
}
sleep 3
echo -n "title: "; measure
# Xvfb has no window manager: give the frame the keyboard, then New game (Ctrl+N) and page
# through the opening talk.
xdotool search --name "クォルベーン" | head -n 1 | xargs -r xdotool windowfocus
xdotool key --clearmodifiers ctrl+n; sleep 3
for i in $(seq 1 16); do xdotool key Return; sleep 0.4; done
sleep 2
echo -n "field, standing still: "; measure
[ -n "${SHOT:-}" ] && import -window root "$SHOT"
kill "$pid"; wait "$pid" 2>/dev/null || true
INNER
xvfb-run -a -s '-screen 0 1280x1024x24' bash "$inner" "$build" "$secs"
