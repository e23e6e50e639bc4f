#!/usr/bin/env bash
# A private PulseAudio server with a null sink, for the end-to-end sound tests.
#   source scripts/audio-server.sh start   # starts it and exports PULSE_SERVER, ORVANTA_TEST_SINK
#   scripts/audio-server.sh stop           # stops what start started (by process id)
# The monitor of the sink ($ORVANTA_TEST_SINK.monitor) records whatever the program plays. The server
# logs at debug level to $ORVANTA_AUDIO_LOG, so tests can tell when a stream ran dry (an underrun).

orvanta_audio_state="${ORVANTA_AUDIO_STATE:-${TMPDIR:-/tmp}/orvanta-audio-$(id -u)}"

orvanta_audio_stop() {
  local pidfile
  for pidfile in "$orvanta_audio_state"/keepalive.pid "$orvanta_audio_state"/pulse.pid; do
    [ -f "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null || true
    rm -f "$pidfile"
  done
  sleep 0.3
  rm -rf "$orvanta_audio_state"
}

orvanta_audio_start() {
  orvanta_audio_stop
  mkdir -p "$orvanta_audio_state/runtime" "$orvanta_audio_state/home"
  chmod 700 "$orvanta_audio_state/runtime"
  local socket="$orvanta_audio_state/runtime/native"
  HOME="$orvanta_audio_state/home" XDG_RUNTIME_DIR="$orvanta_audio_state/runtime" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no --realtime=yes --high-priority=yes \
      --log-target=file:"$orvanta_audio_state/pulse.log" --log-level=debug \
      -L "module-native-protocol-unix auth-anonymous=1 socket=$socket" \
      -L "module-null-sink sink_name=orvanta_test rate=44100 norewinds=1" \
      -L "module-always-sink" </dev/null >/dev/null 2>&1 &
  echo $! >"$orvanta_audio_state/pulse.pid"
  export PULSE_SERVER="unix:$socket"
  export ORVANTA_TEST_SINK=orvanta_test
  export ORVANTA_AUDIO_LOG="$orvanta_audio_state/pulse.log"
  local i
  for i in $(seq 1 50); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  if ! pactl info >/dev/null 2>&1; then
    echo "audio-server: PulseAudio did not start; see $orvanta_audio_state/pulse.log" >&2
    return 1
  fi
  pactl set-default-sink orvanta_test >/dev/null
  # One silent stream keeps the sink running, so its monitor does not lose the start of short sounds.
  pacat --device=orvanta_test --rate=44100 --channels=1 --format=float32le --latency-msec=200 </dev/zero >/dev/null 2>&1 &
  echo $! >"$orvanta_audio_state/keepalive.pid"
}

case "${1:-}" in
  start) orvanta_audio_start ;;
  stop) orvanta_audio_stop ;;
  *) echo "usage: source scripts/audio-server.sh start | scripts/audio-server.sh stop" >&2 ;;
esac
