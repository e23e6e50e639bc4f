#!/usr/bin/env bash
# A private sound server with a null sink, for the end-to-end sound tests: PulseAudio, or PipeWire with
# its PulseAudio server (pipewire, wireplumber, pipewire-pulse), started here without systemd.
#   source scripts/audio-server.sh start [pulseaudio|pipewire]  # starts it; exports PULSE_SERVER,
#                                          # ORVANTA_TEST_SINK, ORVANTA_AUDIO_LOG, ORVANTA_AUDIO_KIND and
#                                          # ORVANTA_AUDIO_SERVER_PID (the process that serves PULSE_SERVER)
#   scripts/audio-server.sh stop           # stops what start started (by process id)
# The monitor of the sink ($ORVANTA_TEST_SINK.monitor) records whatever the program plays. PulseAudio
# logs at debug level to $ORVANTA_AUDIO_LOG, so tests can tell when a stream ran dry (an underrun);
# PipeWire logs to it (pipewire-pulse) and to pipewire.log beside it (the daemon) the graph cycles in
# which it ran one of its nodes late.
# The sink is made with norewinds=1: the server never rewrites what the sink has already taken. The
# program rewrites only what the server still holds in the stream's own buffer, which needs no rewind.

orvanta_audio_state="${ORVANTA_AUDIO_STATE:-${TMPDIR:-/tmp}/orvanta-audio-$(id -u)}"

orvanta_audio_stop() {
  local pidfile
  for pidfile in keepalive server wireplumber pipewire dbus pulse; do
    pidfile="$orvanta_audio_state/$pidfile.pid"
    [ -f "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null || true
    rm -f "$pidfile"
  done
  sleep 0.3
  rm -rf "$orvanta_audio_state"
}

# Waits until the server at $PULSE_SERVER answers.
orvanta_audio_wait() {
  local i
  for i in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "audio-server: $1 did not start; see $orvanta_audio_state/*.log" >&2
  return 1
}

orvanta_audio_start() {
  local kind="${1:-pulseaudio}"
  orvanta_audio_stop
  mkdir -p "$orvanta_audio_state/runtime" "$orvanta_audio_state/home"
  chmod 700 "$orvanta_audio_state/runtime"
  local runtime="$orvanta_audio_state/runtime" home="$orvanta_audio_state/home" socket
  export ORVANTA_AUDIO_LOG="$orvanta_audio_state/server.log"
  case "$kind" in
    pulseaudio)
      socket="$runtime/native"
      HOME="$home" XDG_RUNTIME_DIR="$runtime" \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no --realtime=yes --high-priority=yes \
          --log-target=file:"$ORVANTA_AUDIO_LOG" --log-level=debug \
          -L "module-native-protocol-unix auth-anonymous=1 socket=$socket" \
          -L "module-null-sink sink_name=orvanta_test rate=44100 norewinds=1" \
          -L "module-always-sink" </dev/null >/dev/null 2>&1 &
      echo $! >"$orvanta_audio_state/server.pid"
      ;;
    pipewire)
      socket="$runtime/pulse/native"
      # WirePlumber, the session manager that links streams to the sink, needs a session bus.
      local bus
      bus="$(dbus-daemon --session --fork --print-address=1 --print-pid=3 3>"$orvanta_audio_state/dbus.pid")" || return 1
      # At log level 3 PipeWire logs the graph cycles in which it ran a node late (tests/support/AudioCapture).
      local run=(env HOME="$home" XDG_RUNTIME_DIR="$runtime" PIPEWIRE_RUNTIME_DIR="$runtime" DISPLAY= DBUS_SESSION_BUS_ADDRESS="$bus"
                 PIPEWIRE_DEBUG=3)
      "${run[@]}" pipewire </dev/null >"$orvanta_audio_state/pipewire.log" 2>&1 &
      echo $! >"$orvanta_audio_state/pipewire.pid"
      local i
      for i in $(seq 1 50); do [ -S "$runtime/pipewire-0" ] && break; sleep 0.1; done
      "${run[@]}" wireplumber </dev/null >"$orvanta_audio_state/wireplumber.log" 2>&1 &
      echo $! >"$orvanta_audio_state/wireplumber.pid"
      "${run[@]}" pipewire-pulse </dev/null >"$ORVANTA_AUDIO_LOG" 2>&1 &
      echo $! >"$orvanta_audio_state/server.pid"
      ;;
    *)
      echo "audio-server: unknown server '$kind' (pulseaudio or pipewire)" >&2
      return 1
      ;;
  esac
  export PULSE_SERVER="unix:$socket"
  export ORVANTA_TEST_SINK=orvanta_test
  export ORVANTA_AUDIO_KIND="$kind"
  export ORVANTA_AUDIO_SERVER_PID="$(cat "$orvanta_audio_state/server.pid")"
  export ORVANTA_AUDIO_STATE="$orvanta_audio_state" # where a restarted server's process id is written
  orvanta_audio_wait "$kind" || return 1
  if [ "$kind" = pipewire ]; then
    pactl load-module module-null-sink sink_name=orvanta_test rate=44100 channels=1 >/dev/null || return 1
  fi
  pactl set-default-sink orvanta_test >/dev/null 2>&1 || true
  # One silent stream keeps the sink running, so its monitor does not lose the start of short sounds.
  pacat --device=orvanta_test --rate=44100 --channels=1 --format=float32le --latency-msec=200 </dev/zero >/dev/null 2>&1 &
  echo $! >"$orvanta_audio_state/keepalive.pid"
}

case "${1:-}" in
  start) orvanta_audio_start "${2:-pulseaudio}" ;;
  stop) orvanta_audio_stop ;;
  *) echo "usage: source scripts/audio-server.sh start [pulseaudio|pipewire] | scripts/audio-server.sh stop" >&2 ;;
esac
