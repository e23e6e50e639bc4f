#!/usr/bin/env bash
# Pictures of every window at 1x and 2x scale on a private Xvfb display, and a list of captions cut
# off at either scale (exit status 1 when there is one).
#   scripts/screenshots.sh [build-dir] [output-folder]   -> <output>/1x/*.png, <output>/2x/*.png
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
out="${2:-$build/screenshots}"
cmake --build "$build" --target orvanta_screenshots >/dev/null
source scripts/xvfb.sh
home="$(mktemp -d)"
trap 'xvfb_stop; rm -rf "$home"' EXIT
xvfb_start 116 1920x1200x24
status=0
for scale in 1 2; do
  DISPLAY="$xvfb_display" XDG_CONFIG_HOME="$home" QT_SCALE_FACTOR=$scale \
    "$build/tests/orvanta_screenshots" "$out/${scale}x" 2>/dev/null || status=1
done
echo "pictures in $out/1x and $out/2x"
exit $status
