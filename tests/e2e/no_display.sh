#!/usr/bin/env bash
# Without a display the program says so in one line and ends; it neither crashes nor hangs.
set -u
program="$1"
output="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 10 "$program" 2>&1)"
rc=$?
if [ "$rc" -ne 1 ] || [ "$(printf '%s\n' "$output" | wc -l)" -ne 1 ] || ! grep -q "no display" <<<"$output"; then
  echo "expected one line about the missing display and exit status 1, got status $rc:"
  printf '%s\n' "$output"
  echo "0 passed, 1 failed"
  exit 1
fi
echo "1 passed, 0 failed"
