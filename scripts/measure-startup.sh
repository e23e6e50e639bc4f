#!/usr/bin/env bash
# Start-up time to the main window shown, and resident memory then, for Orvanta and for a bare Qt
# window built the same way. Runs each several times under its own Xvfb.
#   scripts/measure-startup.sh [build-dir] [runs]
set -euo pipefail
build="${1:-build}"
runs="${2:-10}"
xvfb=""
trap '[ -n "$xvfb" ] && kill $xvfb 2>/dev/null' EXIT
# A display of its own for each program measured.
new_display() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  local number=90
  while [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
  Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=":$number"
  for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
}
export XDG_CONFIG_HOME="$(mktemp -d)"

measure() { # program title
  local program="$1" title="$2" total=0 rss_total=0
  new_display
  for _ in $(seq 1 "$runs"); do
    local start end pid
    start=$(date +%s%N)
    "$program" >/dev/null 2>"$XDG_CONFIG_HOME/stderr.log" &
    pid=$!
    until xwininfo -name "$title" 2>/dev/null | grep -q "IsViewable"; do sleep 0.01; done
    end=$(date +%s%N)
    sleep 0.3
    rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
    kill "$pid"; wait "$pid" 2>/dev/null || true
    total=$((total + (end - start) / 1000))
    rss_total=$((rss_total + rss))
  done
  printf '%-10s start-up to window shown: %6.1f ms   resident memory: %6.1f MiB   (mean of %d runs)\n' \
    "$title" "$(echo "$total / $runs / 1000" | bc -l)" "$(echo "$rss_total / $runs / 1024" | bc -l)" "$runs"
}

measure "$build/orvanta" Orvanta
measure "$build/bench/bare_window" Bare
