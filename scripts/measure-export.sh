#!/usr/bin/env bash
# How long `orvanta --metronome … --export` takes to write 10 minutes of clicks at 210 bpm with six
# clicks a beat (2100 bars of one beat), as WAV and as FLAC, side by side and repeated; the whole
# command is timed (start, the sound module's load, the render, the write), against the goal of 1 s.
# Wall time and processor time (user + system: the steadier figure on a shared, busy machine).
#   scripts/measure-export.sh [build-dir] [rounds]     (default: build, 5)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
rounds="${2:-5}"
program="$build/orvanta"
[ -x "$program" ] || { echo "measure-export: $program is not built" >&2; exit 1; }
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
args=(--metronome 210 --subdivide 6 --bars 2100)

TIMEFORMAT='%R %U %S'
for round in $(seq 1 "$rounds"); do
  for kind in wav flac; do
    { time PULSE_SERVER=unix:/nonexistent "$program" "${args[@]}" --export "$folder/track.$kind" 2>/dev/null; } \
      2>>"$folder/$kind.times"
  done
done
summary() { # column of figures → "median (min–max)"
  sort -n | awk '{t[NR]=$1} END {printf "median %.3f s (%.3f–%.3f)", t[int((NR+1)/2)], t[1], t[NR]}'
}
echo "10 minutes of clicks, 210 bpm, 6 clicks a beat; $rounds rounds; load average $(cut -d' ' -f1-3 /proc/loadavg)"
for kind in wav flac; do
  size=$(stat -c %s "$folder/track.$kind")
  wall=$(awk '{print $1}' "$folder/$kind.times" | summary)
  cpu=$(awk '{print $2 + $3}' "$folder/$kind.times" | summary)
  printf '%-4s %5.1f MB  wall %s  cpu %s\n' "$kind" "$(echo "$size / 1000000" | bc -l)" "$wall" "$cpu"
done
