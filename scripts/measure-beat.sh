#!/usr/bin/env bash
# Measures the metronome's beat side by side under three loads in one run, on a private sound server:
#   idle, both cores busy (two busy loops), and a four-job compile beside it.
# For each load and tempo (40/146/207/210 bpm) it records the clicks (tests/e2e/e2e_metronome) and prints
# the intervals that are not within one sample of the period (60/bpm s), the worst deviation, the tempo
# heard (from the first click to the last), how far the last click is from where the tempo puts it (the
# drift, in samples), and when the first click was heard after Start (this includes the recording
# path's own latency, the same for every row). Then, under the same load, the rhythms: six subdivisions
# at 40/146/210 bpm and swing (tests/e2e/e2e_metronome subdivisionsOnTheirFrames): how many clicks, how
# many are not within one sample of their frames, and the worst deviation (MEASURE_RHYTHM=0 leaves them out).
# Then, under the same loads, how soon a press is heard (tests/e2e/drivers/orvanta_response): Start → first
# click, Play Note → tone, Quiet → note ends, Stop, an arrow and a box, each beside the server's own
# figure (a click played by a fresh paplay into the sink, recorded the same way).
# Then it counts the program's wake-ups while nothing sounds (voluntary context switches over 10 s).
#   scripts/measure-beat.sh [seconds per row, default 20] [pulseaudio|pipewire] [response rounds, default 10]
# MEASURE_LOADS picks the loads (default "idle busy compile"); MEASURE_NORMAL=1 measures the responses
# again with the sound driver's thread at the normal scheduling policy (not realtime), beside them;
# MEASURE_RESPONSE=0 measures the beat only.
# Run it from a built tree (build/); it starts and stops everything it uses, by process id.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
kind="${2:-pulseaudio}"
rounds="${3:-10}"
loads="${MEASURE_LOADS:-idle busy compile}"
export ORVANTA_AUDIO_STATE="${ORVANTA_AUDIO_STATE:-${TMPDIR:-/tmp}/orvanta-measure-$(id -u)}"
source scripts/audio-server.sh start "$kind"
work="$(mktemp -d)"
source scripts/loads.sh
cleanup() {
  stop_load
  bash scripts/audio-server.sh stop
  rm -rf "$work"
}
trap cleanup EXIT

printf '%-8s %-5s %9s %8s %10s %10s %9s %12s %7s\n' load bpm intervals inexact worst_smp heard_bpm drift_smp first_ms again
for load in $loads; do
  start_load "$load"
  sleep 1
  out="$(ORVANTA_MEASURE_SECONDS="$seconds" QT_QPA_PLATFORM=offscreen build/tests/e2e_metronome clicksAreEven 2>&1 || true)"
  rhythms=""
  if [ "${MEASURE_RHYTHM:-1}" != 0 ]; then
    rhythms="$(ORVANTA_MEASURE_SECONDS="$seconds" QT_QPA_PLATFORM=offscreen build/tests/e2e_metronome subdivisionsOnTheirFrames 2>&1 || true)"
  fi
  stop_load
  for bpm in 40 146 207 210; do
    # The run that counted is the last one recorded; "again" counts runs the test recorded anew (the
    # server's keep-alive stream ran dry, or the two recorders heard different intervals).
    line="$(grep "clicksAreEven($bpm)" <<<"$out" | grep 'intervals:' | tail -1)"
    again="$(grep "clicksAreEven($bpm)" <<<"$out" | grep -c 'recording again' || true)"
    python3 - "$load" "$bpm" "$line" "$again" <<'EOF'
import re, sys
load, bpm, line, again = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
period = 60 * 44100 / bpm
m = re.search(r'the first ([\d.-]+) ms into the recording; intervals: ([\d ]*)', line)
if not m:
    print(f"{load:<8} {bpm:<5} no recording"); sys.exit()
first = float(m.group(1)) - 300.0  # Start comes 300 ms after the recording starts
iv = [int(x) for x in m.group(2).split()]
worst = max((abs(i - period) for i in iv), default=0)
bad = sum(abs(i - period) >= 1 for i in iv)
heard = 60 * 44100 * len(iv) / sum(iv) if iv else 0
drift = sum(iv) - len(iv) * period
print(f"{load:<8} {bpm:<5} {len(iv):9d} {bad:8d} {worst:10.2f} {heard:10.3f} {drift:9.2f} {first:12.1f} {again:7d}")
EOF
  done
  # "subdivisionsOnTheirFrames(6 at 146) frames: 44 clicks, 0 off their frames, worst 0.49 samples"
  grep 'frames: ' <<<"$rhythms" | sed -E "s/.*subdivisionsOnTheirFrames\((.*)\) frames: ([0-9]+) clicks, ([0-9]+) off their frames, worst ([0-9.]+) samples/\1|\2|\3|\4/" |
    while IFS='|' read -r row clicks off worst; do
      printf '%-8s %-22s %6s clicks %4s off %8s worst_smp\n' "$load" "$row" "$clicks" "$off" "$worst"
    done
done

[ "${MEASURE_RESPONSE:-1}" = 0 ] && exit 0
for load in $loads; do
  echo "response ($load, $rounds rounds; ms from the press to the sound in the recording):"
  start_load "$load"
  sleep 1
  QT_QPA_PLATFORM=offscreen build/tests/orvanta_response "$rounds" 2>&1 | grep -v '^QStandardPaths\|^qt\.\|propagateSizeHints' | sed 's/^/  /' || true
  if [ -n "${MEASURE_NORMAL:-}" ]; then
    echo "response ($load, $rounds rounds), the sound driver's thread at the normal policy:"
    QT_QPA_PLATFORM=offscreen build/tests/orvanta_response "$rounds" normal 2>&1 | grep -v '^QStandardPaths\|^qt\.\|propagateSizeHints' | sed 's/^/  /' || true
  fi
  stop_load
done

# Idle: the program started, nothing sounding, for 10 s after it settled.
QT_QPA_PLATFORM=offscreen build/orvanta >/dev/null 2>&1 &
program=$!
load_pids+=("$program")
sleep 6
print_wakeups "$program" "idle wake-ups over 10 s, by thread (the sound driver's thread is the PulseAudio main loop's):"
