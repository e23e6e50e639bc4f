#!/usr/bin/env bash
# Orvanta beside the peer metronome gtick, in one run, under each load (scripts/loads.sh): both shown on
# one Xvfb display, pressed with xdotool and recorded from the same null sink (scripts/measure-peer.py
# prints the figures). Then Orvanta's wake-ups over 10 s of silence after it has sounded (its stream
# closed, voluntary context switches per thread).
#   scripts/measure-peer.sh [rounds, default 5] [seconds per tempo, default 10] [pulseaudio|pipewire]
# MEASURE_TWICE=<seconds> first records Orvanta that long at 146 bpm with two recorders at once, to
# tell a gap the stream made from one the recording made (rounds 0: only that).
# MEASURE_LOADS picks the loads (default "idle busy compile"); MEASURE_DISPLAY the display (default :99).
# Run it from a built tree (build/); it starts and stops everything it uses, by process id.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-5}"
seconds="${2:-10}"
kind="${3:-pulseaudio}"
loads="${MEASURE_LOADS:-idle busy compile}"
display="${MEASURE_DISPLAY:-:99}"
bash scripts/install-deps.sh measure
export ORVANTA_AUDIO_STATE="${ORVANTA_AUDIO_STATE:-${TMPDIR:-/tmp}/orvanta-measure-$(id -u)}"
source scripts/audio-server.sh start "$kind"
work="$(mktemp -d)"
source scripts/loads.sh
programs=()
cleanup() {
  stop_load
  for pid in "${programs[@]}"; do kill "$pid" 2>/dev/null || true; done
  bash scripts/audio-server.sh stop
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1400x800x24 -nolisten tcp >/dev/null 2>&1 &
programs+=($!)
export DISPLAY="$display"
for _ in $(seq 1 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
# Each program with its own empty settings, so both open at their defaults.
mkdir -p "$work/orvanta" "$work/gtick"
XDG_CONFIG_HOME="$work/orvanta" build/orvanta >/dev/null 2>&1 &
orvanta=$!
programs+=($orvanta)
HOME="$work/gtick" XDG_CONFIG_HOME="$work/gtick" gtick >/dev/null 2>&1 &
programs+=($!)
for _ in $(seq 1 100); do
  xdotool search --onlyvisible --name '^GTick' >/dev/null 2>&1 && xdotool search --onlyvisible --name '^Orvanta$' >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 1
# Side by side, so neither covers the other's buttons.
xdotool search --onlyvisible --name '^GTick' windowmove %@ 860 0
sleep 0.5

for load in $loads; do
  start_load "$load"
  sleep 1
  if [ -n "${MEASURE_TWICE:-}" ]; then
    python3 scripts/measure-peer.py twice "$load" "$MEASURE_TWICE"
  fi
  [ "$rounds" -gt 0 ] && python3 scripts/measure-peer.py "$load" "$rounds" "$seconds"
  stop_load
done

# Silence after a sound: more than the 4 s after which the stream closes, then 10 s counted.
sleep 6
print_wakeups "$orvanta" "Orvanta's wake-ups over 10 s of silence after it sounded, by thread (the sound driver's is threaded-ml):"
