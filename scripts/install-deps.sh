#!/usr/bin/env bash
# Installs the Debian packages Orvanta needs, only when some are missing. Works as root or through sudo.
#   scripts/install-deps.sh run    what building and running the program need (scripts/run.sh)
#   scripts/install-deps.sh test   that, and what the tests, benchmarks and the package test need
set -euo pipefail
set_name="${1:-test}"

# Building and running.
run_packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6opengl6-dev libgl-dev
  librtaudio-dev libsndfile1-dev libasound2-dev
  fonts-liberation2
)
# Tests, benchmarks, sanitizer and fuzz builds, the audio test server, screenshots, the package test.
test_packages=(
  ccache libbenchmark-dev libx11-dev
  pulseaudio pulseaudio-utils sox
  xvfb xauth x11-utils imagemagick poppler-utils
  fonts-dejavu-core python3
  clang libclang-rt-14-dev
  dpkg-dev file appstream desktop-file-utils lintian man-db
)

case "$set_name" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac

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
