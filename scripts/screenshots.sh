#!/usr/bin/env bash
# Pictures of every window at 1x and 2x scale on a private Xvfb display, and a list of captions cut
# off at either scale (exit status 1 when there is one).
#   scripts/screenshots.sh [build-dir] [output-folder]   -> <output>/1x/*.png, <output>/2x/*.png
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
out="${2:-$build/screenshots}"
cmake --build "$build" --target orvanta_screenshots >/dev/null
number=116
while [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
Xvfb ":$number" -screen 0 1920x1200x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
home="$(mktemp -d)"
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$home"' EXIT
for _ in $(seq 1 100); do DISPLAY=":$number" xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
status=0
for scale in 1 2; do
  DISPLAY=":$number" XDG_CONFIG_HOME="$home" QT_SCALE_FACTOR=$scale \
    "$build/tests/orvanta_screenshots" "$out/${scale}x" 2>/dev/null || status=1
done
echo "pictures in $out/1x and $out/2x"
exit $status
