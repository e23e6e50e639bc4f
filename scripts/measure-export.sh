#!/usr/bin/env bash
# How long `orvanta --metronome … --export` takes to write 10 minutes of clicks at 210 bpm with six
# clicks a beat (2100 bars of one beat), as WAV and as FLAC, side by side and repeated; the whole
# command is timed (start, the sound module's load, the render, the write), against the goal of 1 s.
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

declare -A times
for round in $(seq 1 "$rounds"); do
  for kind in wav flac; do
    start=$(date +%s.%N)
    PULSE_SERVER=unix:/nonexistent "$program" "${args[@]}" --export "$folder/track.$kind" 2>/dev/null
    end=$(date +%s.%N)
    times[$kind]+="$(echo "$end - $start" | bc) "
  done
done
for kind in wav flac; do
  size=$(stat -c %s "$folder/track.$kind")
  echo "$kind: $(echo "${times[$kind]}" | tr ' ' '\n' | grep . | sort -n | awk -v r="$rounds" -v s="$size" '
    {t[NR]=$1} END {printf "median %.3f s, min %.3f s, max %.3f s over %d rounds; %.1f MB written", t[int((NR+1)/2)], t[1], t[NR], r, s/1e6}')"
done
