#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Orvanta need, only when some are missing.
# Works as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
  librtaudio-dev libsndfile1-dev libasound2-dev libbenchmark-dev libaubio-dev libpulse-dev
  pulseaudio pulseaudio-utils sox fluidsynth fluid-soundfont-gm
  xvfb xauth x11-utils imagemagick poppler-utils
  fonts-dejavu-core python3
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
