#!/usr/bin/env bash
# The real program ends the orderly way on SIGTERM and SIGINT: every window's close handler runs (the
# instrument editor writes its data file) and the exit status is 0.
set -u
program="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0

for signal in TERM INT; do
  export XDG_CONFIG_HOME="$work/$signal"
  mkdir -p "$XDG_CONFIG_HOME"
  QT_QPA_PLATFORM=offscreen "$program" >"$work/$signal.log" 2>&1 &
  pid=$!
  # Wait until the program is up (its event loop answers signals).
  for _ in $(seq 1 50); do
    [ -d "$XDG_CONFIG_HOME/Orvanta" ] && break
    sleep 0.1
  done
  sleep 0.5
  kill -"$signal" "$pid"
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "SIG$signal: the program did not end within 5 s"
    kill -KILL "$pid"
    status=1
    continue
  fi
  wait "$pid"
  rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "SIG$signal: exit status $rc"; cat "$work/$signal.log"; status=1
  fi
  if [ ! -s "$XDG_CONFIG_HOME/Orvanta/orvantadata.txt" ]; then
    echo "SIG$signal: the instrument data file was not written at quit"; status=1
  fi
done
[ "$status" -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit "$status"
