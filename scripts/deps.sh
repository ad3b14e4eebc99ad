#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
set -euo pipefail
pkgs=(qt6-base-dev qt6-translations-l10n libopenal-dev libasound2-dev libfluidsynth-dev timgm6mb-soundfont
      libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
      fonts-vlgothic libgtest-dev libgmock-dev libbenchmark-dev ninja-build cmake ccache mold
      pkg-config g++ "$@")
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
