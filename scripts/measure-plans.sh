#!/usr/bin/env bash
# Where the beats of practice plans (a speed trainer after a count-in, a gradual change of 120-140 over
# 4 bars, two sections of other metres and tempos) land in their click track: the worst error in
# samples of the onsets found against the positions the timing rule computes, and the bar lines on
# their exact frames. Run idle and beside a four-job build, repeated.
#   scripts/measure-plans.sh [build-dir] [rounds]     (default: build, 3; the build needs ORVANTA_BUILD_BENCH=ON)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
rounds="${2:-3}"
tool="$build/bench/plan_exact"
[ -x "$tool" ] || { echo "measure-plans: $tool is not built (cmake --build $build --target plan_exact)" >&2; exit 1; }
work="$(mktemp -d)"
source scripts/loads.sh
trap 'stop_load; rm -rf "$work"' EXIT
status=0
for load in idle compile; do
  start_load "$load"
  for round in $(seq 1 "$rounds"); do
    echo "== $load, round $round; load average $(cut -d' ' -f1-3 /proc/loadavg)"
    "$tool" || status=1
  done
  stop_load
done
exit "$status"
