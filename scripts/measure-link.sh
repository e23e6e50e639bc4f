#!/usr/bin/env bash
# Figures of Orvanta in a Link session with LinkHut (the machinery of scripts/link-session.sh: two
# network namespaces over a veth pair, one private PipeWire, one stereo recording):
#   - every click of Orvanta's against LinkHut's on the same beat, median and worst, over SECONDS
#     (default 120) with a tempo change made in LinkHut half way (120 → 125 bpm); and the worst outside
#     the 3 s after each graph cycle the sound server ran late (which delays both programs, and each
#     finds its way back on its own);
#   - how many beats after LinkHut Orvanta plays the new tempo;
#   - LinkHut's bar lines and Orvanta's accent on them;
#   - with Link off: resident memory of `orvanta --metronome` after 3 s beside OLD (another build's
#     program, e.g. main's), if given.
#   scripts/measure-link.sh [build-dir] [seconds] [rounds] [OLD-program]     (as root)
# Starts a private PipeWire unless one runs (ORVANTA_AUDIO_KIND=pipewire).
set -uo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
seconds="${2:-120}"
rounds="${3:-1}"
old="${4:-}"
link_program="$(cd "$build" && pwd)/orvanta"
source scripts/link-session.sh
link_need_root "$@"
own_server=0
if [ "${ORVANTA_AUDIO_KIND:-}" != pipewire ] || ! pactl info >/dev/null 2>&1; then
  export ORVANTA_AUDIO_STATE="${TMPDIR:-/tmp}/orvanta-link-audio-$$"
  source scripts/audio-server.sh start pipewire || exit 1
  own_server=1
fi
finish() {
  link_cleanup
  [ "$own_server" = 1 ] && bash scripts/audio-server.sh stop
}
trap finish EXIT
link_failed=0
link_setup || exit $(( $? == 2 ? 0 : 1 ))

now() { date +%s.%N; }
monotonic() { python3 -c 'import time; print(time.clock_gettime(time.CLOCK_MONOTONIC))'; }
# The recording's seconds at which the sound server logged a graph cycle run late, comma-separated: $1
# is the monotonic time the recording started.
late_cycles_at() {
  link_late_cycle_lines |
    sed -nE 's/^\[[A-Z]\]\[ *([0-9.]+)\].*/\1/p' |
    awk -v from="$1" '$1 >= from { printf "%s%.3f", (n++ ? "," : ""), $1 - from }'
}
for round in $(seq 1 "$rounds"); do
  link_start_hut || exit 1
  link_keys a
  link_keys ' '
  sleep 1
  link_start_recording "round$round"
  started=$(now)
  started_monotonic=$(monotonic)
  link_start_orvanta "round$round" 100 --beats 4 --link --latency-offset "$link_offset_ms"
  sleep "$((seconds / 2))"
  key=$(python3 -c "print(f'{$(now) - $started:.3f}')")
  for i in 1 2 3 4 5; do link_keys e; done
  sleep "$((seconds / 2))"
  link_stop_orvanta
  sleep 1.5
  link_stop_recording
  link_stop_hut
  wav="$link_dir/round$round.wav"
  echo "round $round: all clicks from 3 s:  $(link_clicks compare "$wav" 3 1e9 "$(late_cycles_at "$started_monotonic")")"
  echo "round $round: before the change:    $(link_clicks compare "$wav" 3 "$key")"
  echo "round $round: after the change:     $(link_clicks compare "$wav" "$(python3 -c "print($key + 3)")" 1e9)"
  echo "round $round: tempo change heard:   $(link_clicks followed "$wav" "$key" 480)"
  echo "round $round: accents:              $(link_clicks accents "$wav" 3 1e9)"
done

# Link off: what the program holds once it plays, beside another build.
rss() { # program
  (exec ip netns exec "$link_ns_orvanta" env PULSE_SERVER="$PULSE_SERVER" HOME="$link_dir" PULSE_SINK="$link_sink" \
    "$1" --metronome 120) >/dev/null 2>&1 &
  local pid=$!
  sleep 3
  awk '/^VmRSS/ {print $2}' /proc/$pid/status
  kill "$pid"
  wait "$pid" 2>/dev/null
}
for round in $(seq 1 3); do
  line="Link off, resident KiB: this $(rss "$link_program")"
  [ -n "$old" ] && line="$line, old $(rss "$old")"
  echo "$line"
done
