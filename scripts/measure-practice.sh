#!/usr/bin/env bash
# Measures where the practice plans' clicks are heard, side by side under two loads in one run, on a
# private sound server: idle and a four-job compile beside it (scripts/loads.sh). For each load it runs
# tests/e2e/e2e_practice_feed feedPlaysThePlan ROUNDS times: a speed trainer with a count-in and muted
# bars, a tempo map of two sections, a map whose one section goes from 120 to 140 bpm over 4 bars. Each
# row: the clicks recorded, how many are more than one sample (two through PipeWire) from their
# computed frames, the worst, the same for the click track written for the same bars, and how many
# recordings the test made again because the test server spoiled them (its keep-alive stream ran dry, or
# a PipeWire server ran its graph late); the figures are those of the last recording.
#   scripts/measure-practice.sh [rounds, default 5] [pulseaudio|pipewire]
# MEASURE_LOADS picks the loads (default "idle compile").
# Run it from a built tree (build/); it starts and stops everything it uses, by process id.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-5}"
kind="${2:-pulseaudio}"
loads="${MEASURE_LOADS:-idle compile}"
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

printf '%-8s %-26s %5s %7s %6s %9s %12s %6s\n' load row round clicks off worst_smp export_worst again
for load in $loads; do
  start_load "$load"
  sleep 1
  for round in $(seq 1 "$rounds"); do
    out="$(ORVANTA_MEASURE=1 QT_QPA_PLATFORM=offscreen build/tests/e2e_practice_feed feedPlaysThePlan 2>&1 || true)"
    # "measured gradual: 16 clicks, 0 off by more than 1 samples, worst 1 samples; deviations: …"
    # "export gradual: 16 clicks, worst 0 samples from the computed frames"
    # "…feedPlaysThePlan(gradual) the test server ran its graph late; recording again"
    { grep -E '(measured|export) .*: ' <<<"$out" | sed -E 's/.*(measured|export) ([^:]*): ([0-9]+) clicks(, ([0-9]+) off by more than [0-9.]+ samples)?, worst ([0-9.e+-]+) samples.*/\1|\2|\3|\5|\6/'  || true
      grep 'recording again' <<<"$out" | sed -E 's/.*feedPlaysThePlan\(([^)]*)\).*/again|\1/' || true; } |
      awk -F'|' -v load="$load" -v round="$round" '
        $1 == "measured" { if (!($2 in clicks)) order[++n] = $2; clicks[$2] = $3; off[$2] = $4; worst[$2] = $5 }
        $1 == "export" { exported[$2] = $5 }
        $1 == "again" { again[$2] += 1 }
        END { for (i = 1; i <= n; ++i) { r = order[i]; printf "%-8s %-26s %5s %7s %6s %9s %12s %6d\n", load, r, round, clicks[r], off[r], worst[r], exported[r], again[r] } }'
    if grep -q 'FAIL!' <<<"$out"; then
      grep -A2 'FAIL!' <<<"$out" | sed 's/^/  /'
    fi
  done
  stop_load
done
