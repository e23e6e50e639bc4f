#!/usr/bin/env bash
# Installs the Debian packages Orvanta needs, only when some are missing. Works as root or through sudo.
#   scripts/install-deps.sh run    what building and running the program need (scripts/run.sh)
#   scripts/install-deps.sh test   that, and what the tests, benchmarks and the package test need
#   scripts/install-deps.sh measure  that, the peer metronome the beat is measured beside
#                                    (scripts/measure-peer.sh), valgrind (scripts/startup-instructions.sh)
#                                    and aubiopitch, which the tuner is measured beside (bench/tuner-accuracy.py)
set -euo pipefail
set_name="${1:-test}"

# Building and running.
run_packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6opengl6-dev libgl-dev
  libpulse-dev libaubio-dev libsndfile1-dev libsamplerate0-dev
  ableton-link-dev libasio-dev
  fonts-liberation2
)
# Tests, benchmarks, sanitizer and fuzz builds, the audio test server, screenshots, the package test.
test_packages=(
  ccache libbenchmark-dev libx11-dev
  pulseaudio pulseaudio-utils sox pipewire pipewire-pulse wireplumber dbus-daemon
  fluidsynth fluid-soundfont-gm
  xvfb xauth x11-utils imagemagick poppler-utils
  fonts-dejavu-core python3
  clang libclang-rt-14-dev
  dpkg-dev file appstream desktop-file-utils lintian man-db
  locales
  ableton-link-utils pipewire-jack iproute2 util-linux
)
# The peer metronome and the presses on its window; aubio's pitch tool beside the tuner.
measure_packages=(gtick xdotool valgrind aubio-tools)

case "$set_name" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  measure) packages=("${run_packages[@]}" "${test_packages[@]}" "${measure_packages[@]}") ;;
  *) echo "usage: $0 run|test|measure" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The number tests run under a German locale (decimal comma) to show that files and cells keep the ".";
# Debian generates no locale but C by default.
if [ "$set_name" != run ] && ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "Generating the de_DE.UTF-8 locale"
  grep -qx 'de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null ||
    echo 'de_DE.UTF-8 UTF-8' | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo[@]}" locale-gen >/dev/null
fi
