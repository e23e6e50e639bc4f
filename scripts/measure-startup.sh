#!/usr/bin/env bash
# Start-up time to the main window shown, and resident memory then, for Orvanta and for a bare Qt
# window built the same way, in interleaved rounds (Orvanta, bare, Orvanta, bare, ...) on one Xvfb
# display, so that a busy machine slows both alike. Prints each program's mean and median and the ratios.
#   scripts/measure-startup.sh [build-dir] [rounds] [program] [title]
# program defaults to <build-dir>/orvanta; pass e.g. /usr/bin/orvanta to measure an installed one, or
# another window with the title of its window (build/bench/bare_window_text Bare: the cost of text).
set -euo pipefail
build="${1:-build}"
rounds="${2:-10}"
program="${3:-$build/orvanta}"
title="${4:-Orvanta}"
bare="$build/bench/bare_window"
for p in "$program" "$bare" "$build/bench/window_shown_after"; do
  [ -x "$p" ] || { echo "measure-startup: $p is missing; build it first (cmake --build $build)" >&2; exit 1; }
done

source "$(dirname "$0")/xvfb.sh"
xvfb_session "${MEASURE_DISPLAY:-90}"

# One run: start the program and wait for the X server to map a window with its title (the server's
# own notification, no polling; the CPU time it has used by then is read at that moment too, a figure
# that hardly changes when the machine is busy), then read its resident memory once it has settled. Appends
# "microseconds kibibytes cpu-microseconds" to the file named.
run_once() { # program title results-file
  local shown pid rss cpu
  shown=$("$build/bench/window_shown_after" "$2" "$1" 2>>"$work/stderr.log") \
    || { echo "measure-startup: $1 did not show its window" >&2; cat "$work/stderr.log" >&2; exit 1; }
  read -r shown pid cpu <<<"$shown"
  sleep 0.3
  rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
  kill "$pid"
  # It is not this shell's child: wait until it is gone or has ended (a zombie, state Z).
  while [ -e "/proc/$pid" ] && [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" != Z ]; do sleep 0.01; done
  echo "$shown $rss $cpu" >>"$3"
}

# A warm-up run of each, not counted, so the first round does not pay for a cold file cache.
run_once "$program" "$title" /dev/null
run_once "$bare" Bare /dev/null
for _ in $(seq 1 "$rounds"); do
  run_once "$program" "$title" "$work/orvanta"
  run_once "$bare" Bare "$work/bare"
done

summary() { # results-file title -> prints a line, sets mean_ms, median_ms, mean_mib, cpu_ms
  read -r mean_ms median_ms mean_mib cpu_ms < <(sort -n "$1" | awk '{t[NR]=$1; s+=$1; r+=$2; c+=$3} END {
      m=(NR%2)?t[(NR+1)/2]:(t[NR/2]+t[NR/2+1])/2;
      printf "%.1f %.1f %.1f %.1f\n", s/NR/1000, m/1000, r/NR/1024, c/NR/1000 }')
  printf '%-16s window shown after: mean %6.1f ms, median %6.1f ms, CPU used by then %5.1f ms   resident memory: %5.1f MiB\n' \
    "$2" "$mean_ms" "$median_ms" "$cpu_ms" "$mean_mib"
}
summary "$work/orvanta" "$(basename "$program")"
o_ms=$mean_ms o_med=$median_ms o_mib=$mean_mib o_cpu=$cpu_ms
summary "$work/bare" Bare
printf 'Ratios (%d interleaved rounds): start-up %.2fx (median %.2fx, CPU %.2fx), resident memory %.2fx\n' "$rounds" \
  "$(echo "$o_ms / $mean_ms" | bc -l)" "$(echo "$o_med / $median_ms" | bc -l)" "$(echo "$o_cpu / $cpu_ms" | bc -l)" \
  "$(echo "$o_mib / $mean_mib" | bc -l)"
