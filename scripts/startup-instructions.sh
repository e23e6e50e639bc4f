#!/usr/bin/env bash
# Instructions each program runs from its start until it maps its first window, counted by Valgrind's
# callgrind (all threads, the dynamic loader included; the kernel's work is not counted). Unlike the
# times of scripts/measure-startup.sh the count hardly moves from run to run or with the machine's load,
# so it shows a change of a few per cent in one run. Programs are started on a private Xvfb display.
#   scripts/startup-instructions.sh program... (for example build/orvanta build/bench/bare_window)
# KEEP=<prefix> keeps each profile as <prefix>.<n>.<program name> (n its place on the command line, so two
# builds of one program, before and after, do not meet) for callgrind_annotate --inclusive=yes.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 program..." >&2; exit 2; }
command -v valgrind >/dev/null || { echo "startup-instructions: valgrind is not installed" >&2; exit 1; }

source "$(dirname "$0")/xvfb.sh"
xvfb_session "${MEASURE_DISPLAY:-90}"

place=0
for program in "$@"; do
  place=$((place + 1))
  path="$(readlink -f "$program")"
  # A folder per place on the command line: two programs of one name keep their profiles apart.
  out="$work/$place.$(basename "$path")"
  mkdir -p "$out"
  # The profile is written just before the first window is mapped (part 1); then the program is ended.
  valgrind --tool=callgrind --dump-before=xcb_map_window --separate-threads=no \
    --callgrind-out-file="$out/callgrind.%p" "$path" >/dev/null 2>&1 &
  runner=$!
  part=""
  for _ in $(seq 1 600); do
    part="$(ls "$out"/callgrind.*.1 2>/dev/null | head -1 || true)"
    [ -n "$part" ] && grep -q '^totals' "$part" && break
    part=""
    sleep 0.1
  done
  kill "$runner" 2>/dev/null || true
  wait "$runner" 2>/dev/null || true
  if [ -z "$part" ]; then
    echo "startup-instructions: $program showed no window within a minute" >&2
    exit 1
  fi
  printf '%-40s %8.2f million instructions to the window mapped\n' "$program" \
    "$(awk '/^totals/ {print $2 / 1e6}' "$part")"
  if [ -n "${KEEP:-}" ]; then cp "$part" "$KEEP.$place.$(basename "$path")"; fi
done
